#include "dialogs/PageView.h"

#include "dialogs/PreviewPages.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/EventGuard.h"
#include "platform/core/Twips.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

namespace zp {

namespace {

// Page images kept, in view pixels: a few pages at a screen-filling zoom.
constexpr std::int64_t CachePixels = 4LL * 1920 * 1200;
// A page image larger than this is not kept: such a page is painted straight onto the screen.
constexpr std::int64_t LargestCachedPage = CachePixels / 3;
// How far down the view the line lies whose page is the current one, as part of its height.
constexpr double CurrentLine = 0.25;

int clampToInt(std::int64_t value) {
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

PageView::PageView(PreviewPages& pages, MessageBox& messages, QWidget* parent)
    : QAbstractScrollArea(parent)
    , pages_(pages)
    , messages_(messages) {
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    relayout();
}

PageView::~PageView() = default;

double PageView::screenPixelsPerPoint() {
    // As a PDF viewer takes a zoom of 1: one point on one logical pixel at the primary screen's
    // logical resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() / PointsPerInch : 1.0;
}

double PageView::effectiveZoom() const {
    if (zoomMode_ == ZoomMode::Custom)
        return factor_;
    const QSizeF page = pages_.pageSize() * screenPixelsPerPoint();
    const QSize room = viewport()->size();
    // For a page 793 by 1123 pixels at zoom 1 in a view of 805 by 600, the width allows (805 - 12)
    // / 793 = 1.0 and the height (600 - 12) / 1123 = 0.52; FitPage takes the smaller. A view
    // narrower than its margins gives a negative value, hence the floor of 0.01.
    const double acrossWidth = (room.width() - 2 * Margin) / page.width();
    if (zoomMode_ == ZoomMode::FitWidth)
        return std::max(acrossWidth, 0.01);
    return std::max(std::min(acrossWidth, (room.height() - 2 * Margin) / page.height()), 0.01);
}

void PageView::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    relayout();
}

void PageView::setZoomFactor(double factor) {
    factor_ = factor;
    zoomMode_ = ZoomMode::Custom;
    relayout();
}

QSize PageView::pagePixels() const {
    const QSizeF page = pages_.pageSize() * (screenPixelsPerPoint() * effectiveZoom());
    return {std::max(1, qRound(page.width())), std::max(1, qRound(page.height()))};
}

// With pages 1000 pixels high the tops lie at 6, 1018 and 2030. An index equal to the page count
// is allowed: relayout() measures the column with it.
std::int64_t PageView::pageTop(int index) const {
    return Margin + std::int64_t(index) * (pagePixels().height() + Spacing);
}

void PageView::relayout() {
    const QSize page = pagePixels();
    // pageImage() looks images up by page index alone, so those of the old size must go here.
    cache_.clear();
    const std::int64_t height = pageTop(pages_.pageCount()) - Spacing + Margin;
    const QSize room = viewport()->size();
    navigating_ = true; // the ranges move the view; the current page stays
    verticalScrollBar()->setRange(0, clampToInt(std::max<std::int64_t>(0, height - room.height())));
    verticalScrollBar()->setPageStep(std::max(1, room.height()));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * Margin - room.width()));
    horizontalScrollBar()->setPageStep(std::max(1, room.width()));
    navigating_ = false;
    // The new ranges may have moved the scroll value, and the old offset means another place at
    // the new zoom: start again from the top of the current page.
    showPage(current_);
}

void PageView::pagesGrew() {
    if (pages_.counted()) {
        relayout();
        return;
    }
    const std::int64_t height = pageTop(pages_.pageCount()) - Spacing + Margin;
    navigating_ = true;
    verticalScrollBar()->setRange(0, clampToInt(std::max<std::int64_t>(0, height - viewport()->height())));
    navigating_ = false;
}

void PageView::showPage(int index) {
    current_ = std::clamp(index, 0, pages_.pageCount() - 1);
    navigating_ = true;
    verticalScrollBar()->setValue(clampToInt(pageTop(current_) - Margin));
    navigating_ = false;
    // Needed even if the scroll value did not change, as after a zoom on the first page, when no
    // scroll event asks for a repaint.
    viewport()->update();
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    runGuarded(messages_, [this] { relayout(); });
}

void PageView::scrollContentsBy(int, int) {
    viewport()->update();
    if (!navigating_)
        runGuarded(messages_, [this] { updateCurrentFromScroll(); });
}

void PageView::updateCurrentFromScroll() {
    const std::int64_t line = verticalScrollBar()->value() + std::int64_t(viewport()->height() * CurrentLine);
    const std::int64_t pitch = pagePixels().height() + Spacing;
    const int index =
        int(std::clamp<std::int64_t>((line - Margin + Spacing / 2) / pitch, 0, pages_.pageCount() - 1));
    if (index == current_)
        return;
    current_ = index;
    emit currentPageChanged(index);
}

const QImage& PageView::pageImage(int index, QSize pixels) {
    const auto found =
        std::find_if(cache_.begin(), cache_.end(), [&](const auto& e) { return e.first == index; });
    if (found != cache_.end()) {
        cache_.splice(cache_.begin(), cache_, found);
        return cache_.front().second;
    }
    const qreal ratio = devicePixelRatioF();
    QImage image(pixels * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.scale(pixels.width() / pages_.pageSize().width(),
                      pixels.height() / pages_.pageSize().height());
        pages_.paintPage(index, painter);
    }
    std::int64_t kept = 0;
    for (auto e = cache_.begin(); e != cache_.end(); ++e) {
        kept += std::int64_t(e->second.width()) * e->second.height();
        if (kept + std::int64_t(image.width()) * image.height() > CachePixels) {
            cache_.erase(e, cache_.end());
            break;
        }
    }
    cache_.emplace_front(index, std::move(image));
    return cache_.front().second;
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter screen(viewport());
    screen.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (failure_)
        return;
    try {
        paintPages(screen, event->rect());
    } catch (...) {
        // Told after this event: a message box does not open in the middle of painting.
        failure_ = failures::ofCurrentException();
        cache_.clear();
        QMetaObject::invokeMethod(this, &PageView::reportFailure, Qt::QueuedConnection);
    }
}

void PageView::paintPages(QPainter& screen, const QRect& exposed) {
    const QSize page = pagePixels();
    const std::int64_t pitch = page.height() + Spacing;
    const std::int64_t scroll = verticalScrollBar()->value();
    const int left =
        std::max(Margin, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    const std::int64_t top = scroll + exposed.top(), bottom = scroll + exposed.bottom();
    const int first = int(std::clamp<std::int64_t>((top - Margin) / pitch, 0, pages_.pageCount() - 1));
    const bool cached = std::int64_t(page.width()) * page.height() <= LargestCachedPage;
    for (int index = first; index < pages_.pageCount() && pageTop(index) <= bottom; ++index) {
        const QRect at(QPoint(left, clampToInt(pageTop(index) - scroll)), page);
        if (!at.intersects(exposed))
            continue;
        screen.setPen(palette().color(QPalette::Shadow));
        screen.drawRect(at.adjusted(-1, -1, 0, 0));
        if (cached) {
            screen.drawImage(at.topLeft(), pageImage(index, page));
            continue;
        }
        screen.save();
        screen.setClipRect(at.intersected(exposed));
        screen.fillRect(at, Qt::white);
        screen.translate(at.topLeft());
        screen.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        screen.scale(page.width() / pages_.pageSize().width(), page.height() / pages_.pageSize().height());
        pages_.paintPage(index, screen);
        screen.restore();
    }
}

void PageView::reportFailure() {
    runGuarded(messages_, [this] {
        if (failure_)
            messages_.show(failure_->messageText(), ApplicationTitle);
    });
    // Comes after the message call, so a listener may close the window here.
    emit failed();
}

} // namespace zp
