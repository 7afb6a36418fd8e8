#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QMainWindow>

#include "platform/core/MessageBox.h"
#include "platform/core/Screen.h"
#include "platform/widgets/ScreenCentring.h"
#include "platform/widgets/TwipsPlacement.h"
#include "report/modZorvanePrint.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zp {

class ZorvaneGrid;

// The application's one window: the sample grid Zorvane1, the report title, Print and Close,
// File > Print Preview (the report's pages before they are printed), and the Columns menu that
// decides which columns go on paper.
//
// Positions and sizes are twips converted with the screen's twips per pixel, each value rounded
// on its own to the nearest pixel, halves to the even neighbour. The grid is filled when the
// window is created; its first size event fits the last column and captures the layout that
// Default Layout returns to.
class frmPrintGridDemo final : public QMainWindow {
    Q_OBJECT

public:
    // Called with the report title before each print command, so that the print system can name
    // the job (and the PDF printer its file) after it.
    using JobNamer = std::function<void(const std::string& title)>;
    // Runs report (the report on the current printer) with that printer drawing into memory, and
    // returns the document when report returned true; nothing when it failed (report has told
    // the user) or made no document.
    using PreviewMaker = std::function<std::optional<QByteArray>(const std::function<bool()>& report)>;

    // Borrows everything; all of it must outlive the window. screen gives the twips per pixel
    // for the layout and the last-column fit; messages shows failures that nothing handled.
    // Without a preview maker, File > Print Preview is disabled.
    frmPrintGridDemo(modZorvanePrint& printing, Screen& screen, MessageBox& messages, JobNamer nameJob = {},
                     PreviewMaker makePreview = {});
    ~frmPrintGridDemo() override;

    // Copies the grid's column visibility into the check marks of the five column items.
    void setPrintColMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createKeys();
    void place(QWidget* control, int left, int top, int width, int height) const;
    template <typename Handler> void guarded(Handler&& handler) noexcept;

    // Event handlers.
    void Form_Load();
    void Form_Resize() noexcept;
    void cmdPrint_Click();
    void cmdClose_Click();
    void mnuFilePrint_Click();
    void mnuFilePrintPreview_Click();
    void mnuFileClose_Click();
    void columnItem_Click(QAction& item, std::string_view key);
    void mnuColDefaults_Click();
    void enterPressed();

    modZorvanePrint& printing_;
    Screen& screen_;
    MessageBox& messages_;
    JobNamer nameJob_;
    PreviewMaker makePreview_;
    TwipsPlacement placement_;
    ScreenCentring centring_; // on the first showing only
    bool shownBefore_ = false;

    ZorvaneGrid* Zorvane1_ = nullptr;
    QLineEdit* txtReportTitle_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QLabel* lblCueListTitle_ = nullptr;

    QMenu* mnuFile_ = nullptr;
    QAction* mnuFilePrint_ = nullptr;
    QAction* mnuFilePrintPreview_ = nullptr;
    QAction* mnuFileClose_ = nullptr;
    QMenu* mnuColS_ = nullptr;
    QAction* mnuColID_ = nullptr;
    QAction* mnuColName_ = nullptr;
    QAction* mnuColPhone_ = nullptr;
    QAction* mnuColEmail_ = nullptr;
    QAction* mnuColDescription_ = nullptr;
    QAction* mnuColDefaults_ = nullptr;

    // The layout captured by the last size event; empty until the window was first shown.
    std::string mDefaultLayout_;
};

} // namespace zp
