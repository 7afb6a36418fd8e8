#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDialog>

#include "platform/core/MessageBox.h"

class QComboBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QSpinBox;

namespace zp {

// The modal preview of a report: its pages as a PDF document, shown by Qt's PDF viewer, which
// renders a page only when it comes into view, so that a report of thousands of pages opens as
// fast as one of a few.
//
// The pages follow one another in one scrolling column. Navigation: First, Previous, Next, Last
// and the page number box ("of N" beside it); PgUp/PgDn and Home/End do the same from the keys.
// Zoom: Fit Width, Fit Page or a step from 25% to 400% (100% is the paper's real size), Ctrl+plus
// and Ctrl+minus step through them. Print... closes the preview with printRequested set, for
// the caller to run its print command; Close, Esc and the close box close it with the flag
// false. Handler failures go to messages.
class PrintPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    // Takes the whole document; throws zp::Failure when it is no readable PDF. owner may be null.
    PrintPreviewDialog(QByteArray pdf, MessageBox& messages, QWidget* owner = nullptr);
    ~PrintPreviewDialog() override;

    bool printRequested() const { return printRequested_; }
    int pageCount() const;
    int currentPage() const { return currentPage_ + 1; } // from 1
    // The document as the viewer shows it, for rendering a page.
    QPdfDocument& document() const { return *document_; }
    // The zoom as the paper's size on the screen: 1 is real size, whatever the zoom mode.
    double effectiveZoom() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void createKeys();
    template <typename Handler> void guarded(Handler&& handler) noexcept;

    void showPage(int index);
    void showCurrentPage();
    void stepZoom(int direction);
    void applyZoomChoice(int choice);
    void viewerPageChanged(int index);
    void updateControls();

    MessageBox& messages_;
    QByteArray bytes_;
    QBuffer input_;
    QPdfDocument* document_ = nullptr;
    bool printRequested_ = false;
    int currentPage_ = 0;  // from 0
    bool navigating_ = false; // while the view scrolls to a page we chose
    bool shownBefore_ = false;

    QPdfView* pdfView_ = nullptr;
    QPushButton* firstButton_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QSpinBox* pageSpin_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* lastButton_ = nullptr;
    QPushButton* zoomOutButton_ = nullptr;
    QComboBox* zoomCombo_ = nullptr;
    QPushButton* zoomInButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

} // namespace zp
