#pragma once

#include "platform/core/Failure.h"
#include "platform/core/MessageBox.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>

namespace zp {

class PreviewPages;

// The pages of a preview in one scrolling column, each painted when it comes into view and
// forgotten soon after: what it holds is a few pages' images at the zoom shown (a page larger
// than the view is painted straight onto the screen each time instead), whatever the number of
// pages.
//
// Zoom: FitWidth (the page as wide as the view), FitPage (a whole page in view) or Custom, where
// a factor of 1 is the paper's real size on the screen. showPage(index) scrolls a page's top into
// view (as far as the column lets it: the last pages may stand lower); scrolling by the user makes
// the page in the upper part of the view current, told by currentPageChanged.
//
// A page that fails to paint (a zp::Failure from the pages) is not painted again, nor any other:
// the failure is shown once through messages, after the paint event, and failed() follows.
class PageView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class ZoomMode { FitWidth, FitPage, Custom };

    static constexpr int Margin = 6;   // around the column, pixels
    static constexpr int Spacing = 12; // between pages: a fitted page is seen whole

    // Borrows pages and messages, which must outlive the view.
    PageView(PreviewPages& pages, MessageBox& messages, QWidget* parent = nullptr);
    ~PageView() override;

    PreviewPages& pages() const { return pages_; }
    ZoomMode zoomMode() const { return zoomMode_; }
    double zoomFactor() const { return factor_; } // the Custom zoom
    void setZoomMode(ZoomMode mode);
    void setZoomFactor(double factor); // also makes the zoom Custom
    // The paper's size on the screen for the zoom shown, whatever its mode: 1 is real size.
    double effectiveZoom() const;

    int currentPage() const { return current_; } // from 0
    void showPage(int index);                    // clamped to the pages
    // The pages grew (they are laid out from the top, PreviewPages::counted): the scroll range
    // follows; once counted, the pages shown are painted again, their footers complete.
    void pagesGrew();
    // Screen pixels per point of the paper at real size.
    static double screenPixelsPerPoint();

signals:
    void currentPageChanged(int index);
    void failed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize pagePixels() const; // one page at the zoom shown, in logical pixels
    std::int64_t pageTop(int index) const;
    void relayout();
    void updateCurrentFromScroll();
    const QImage& pageImage(int index, QSize pixels);
    void paintPages(QPainter& screen, const QRect& exposed);
    void reportFailure();

    PreviewPages& pages_;
    MessageBox& messages_;
    ZoomMode zoomMode_ = ZoomMode::FitPage;
    double factor_ = 1.0;
    int current_ = 0;
    bool navigating_ = false;
    std::optional<Failure> failure_; // the first page that failed stops all painting
    // The last pages painted at the zoom shown, the latest first.
    std::list<std::pair<int, QImage>> cache_;
};

} // namespace zp
