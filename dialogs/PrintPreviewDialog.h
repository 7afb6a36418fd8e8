#pragma once

#include "platform/core/MessageBox.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace zp {

class PageView;
class PreviewPages;

// The modal preview of a report: its pages, each painted only when it comes into view (see
// PageView), so that a report of a million rows opens as fast as one of a few.
//
// The pages follow one another in one scrolling column. Navigation: First, Previous, Next, Last
// and the page number box ("of N" beside it); PgUp/PgDn and Home/End do the same from the keys.
// Pages laid out from the top (PreviewPages::counted) go on being laid out a slice at a time
// while the preview waits for its user, "of N so far" until their count is known.
// Zoom: Fit Width, Fit Page or a step from 25% to 400% (100% is the paper's real size), Ctrl+plus
// and Ctrl+minus step through them. Print... closes the preview with printRequested set, for
// the caller to run its print command; Close, Esc and the close box close it with the flag
// false. Handler failures go to messages; a page that fails to paint shows its failure and
// closes the preview as Close does.
class PrintPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    // Takes the pages; throws zp::Failure when there are none. owner may be null.
    PrintPreviewDialog(std::unique_ptr<PreviewPages> pages, MessageBox& messages, QWidget* owner = nullptr);
    ~PrintPreviewDialog() override;

    bool printRequested() const { return printRequested_; }
    int pageCount() const;
    int currentPage() const { return currentPage_ + 1; } // from 1
    // The pages as the view shows them, for painting one elsewhere.
    PreviewPages& pages() const { return *pages_; }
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
    void viewPageChanged(int index);
    void updateControls();
    void layOutMore();
    QString countText() const;

    MessageBox& messages_;
    std::unique_ptr<PreviewPages> pages_;
    bool printRequested_ = false;
    int currentPage_ = 0; // from 0
    bool shownBefore_ = false;

    PageView* pageView_ = nullptr;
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
    QTimer* layingOut_ = nullptr; // while the pages are laid out from the top
};

} // namespace zp
