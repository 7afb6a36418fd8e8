#pragma once

#include "app/ReportChoices.h"
#include "dialogs/PreviewPages.h"
#include "dialogs/PrintCommand.h"
#include "platform/core/GridComponent.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Screen.h"
#include "platform/widgets/ScreenCentring.h"
#include "platform/widgets/TwipsPlacement.h"

#include <QMainWindow>
#include <ZorvanePrint/ReportOptions.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QActionGroup;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSettings;

namespace zp {

class StatusLine;
class ZorvaneGrid;

// The application's one window: the sample grid, the report title, Print and Close,
// File > Print Preview (the report's pages before they are printed), the Columns menu that
// decides which columns go on paper, and the Report menu that shapes the report (header band on
// every page, "Page N of M", wrapped texts, natural widths, the paper) for Print and Print Preview
// alike, kept between runs in the settings given. While a report prints, the window answers its user (see
// PrintCommand) but starts no other report, preview or column change.
//
// Positions and sizes are twips converted with the screen's twips per pixel, each value rounded
// on its own to the nearest pixel, halves to the even neighbour. The grid is filled when the
// window is created; its first size event fits the last column and captures the layout that
// Default Layout returns to.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // Called with the report title before each print command, so that the print system can name
    // the job (and the PDF printer its file) after it.
    using JobNamer = std::function<void(const std::string& title)>;
    // The pages of the grid's report under the title on the current printer, shaped by the
    // options, for the preview. A report that cannot be laid out throws its zp::Failure, which
    // the window shows as the print command shows it, or returns null once it has told the user
    // itself.
    using PreviewMaker = std::function<std::unique_ptr<PreviewPages>(
        GridComponent& grid, const std::string& title, const ReportOptions& options)>;
    // Called before each print command and preview with the paper the Report menu chose, none
    // for the current printer's own: it must stay the paper of whatever printer the printer
    // dialog then makes current.
    using PaperChooser = std::function<void(const std::optional<PaperSpec>& paper)>;
    // After each report: what its reader should know (characters no installed font has), a
    // sentence for the status line; empty for nothing.
    using ReportWarnings = std::function<QString()>;

    // Borrows everything; all of it must outlive the window. screen gives the twips per pixel
    // for the layout and the last-column fit; messages shows failures that nothing handled.
    // Without a preview maker, File > Print Preview is disabled; without a paper chooser the
    // Report menu has no Paper. The Report menu's choices are read from settings and written
    // back at each change; without settings they last for this window only.
    MainWindow(PrintCommand& printing, Screen& screen, MessageBox& messages, JobNamer nameJob = {},
               PreviewMaker makePreview = {}, ReportWarnings takeWarnings = {}, PaperChooser choosePaper = {},
               QSettings* settings = nullptr);
    ~MainWindow() override;

    // Copies the grid's column visibility into the check marks of the five column items.
    void updateColumnMenu();
    // What the Report menu has chosen.
    const ReportChoices& reportChoices() const { return choices_; }

    // The status line under the buttons, for what no other place told: "Saved <file> in
    // <folder>" with links that open the file and its folder (for a saved document whose
    // notification no notification service took), or a report's warning. It fits the window's
    // width (see StatusLine).
    void showSavedFile(const QString& path);
    void showStatus(const QString& text);
    QString statusText() const; // in full, links as their captions

protected:
    // While a report is being sent, asks whether to wait for it or cancel it, and closes once it
    // is done either way.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createReportMenu();
    void updateReportMenu();
    void createKeys();
    void createStatusLine();
    void place(QWidget* control, int left, int top, int width, int height) const;
    template <typename Handler> void guarded(Handler&& handler) noexcept;

    // Event handlers.
    void fillGrid();
    void fitLastColumn() noexcept;
    void printClicked();
    void closeClicked();
    void printTriggered();
    void printPreviewTriggered();
    void closeTriggered();
    void closeWhilePrinting();
    void columnItemTriggered(QAction& item, std::string_view key);
    void defaultLayoutTriggered();
    void reportChoiceTriggered();
    void beforeReport(const std::string& title);
    void enterPressed();
    void statusLinkActivated(const QString& link);
    void reportWarnings();

    PrintCommand& printing_;
    Screen& screen_;
    MessageBox& messages_;
    JobNamer nameJob_;
    PreviewMaker makePreview_;
    ReportWarnings takeWarnings_;
    PaperChooser choosePaper_;
    QSettings* settings_;
    ReportChoices choices_;
    TwipsPlacement placement_;
    ScreenCentring centring_; // on the first showing only
    bool shownBefore_ = false;

    ZorvaneGrid* grid_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    QString savedFile_;         // what the status line's links open
    bool warningShown_ = false; // the status line tells the last report's warning
    enum class AfterPrinting { StayOpen, Close };
    AfterPrinting afterPrinting_ = AfterPrinting::StayOpen;

    QMenu* fileMenu_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* printPreviewAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QMenu* columnsMenu_ = nullptr;
    QAction* idAction_ = nullptr;
    QAction* nameAction_ = nullptr;
    QAction* phoneAction_ = nullptr;
    QAction* emailAction_ = nullptr;
    QAction* descriptionAction_ = nullptr;
    QAction* defaultLayoutAction_ = nullptr;
    QMenu* reportMenu_ = nullptr;
    QAction* headerEveryPageAction_ = nullptr;
    QAction* pageOfAction_ = nullptr;
    QAction* wrapAction_ = nullptr;
    QAction* fitWidthAction_ = nullptr;
    QAction* naturalWidthsAction_ = nullptr;
    QActionGroup* papers_ = nullptr; // each paper's item has its name as data; "" the printer's own

    // The layout captured by the last size event; empty until the window was first shown.
    std::string defaultLayout_;
};

} // namespace zp
