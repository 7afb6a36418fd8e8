#include "platform/printing/PdfCanvas.h"

#include <exception>

namespace zp {

namespace {
PdfPage::Geometry geometryOf(const QPageLayout& layout, int dotsPerInch) {
    const double pointsPerPixel = 72.0 / dotsPerInch;
    // The corner is taken in whole pixels and only then scaled to points: at 300 dpi, pixel 50
    // lies at 50 * 0.24 = 12 points.
    const QPointF origin = layout.mode() == QPageLayout::FullPageMode
                               ? QPointF()
                               : QPointF(layout.paintRectPixels(dotsPerInch).topLeft()) * pointsPerPixel;
    return {QSizeF(layout.fullRectPoints().size()), origin, pointsPerPixel};
}
} // namespace

PdfCanvas::PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
                     const QString& title, int threads)
    : document_(out, {title, QStringLiteral("ZorvanePrint")}, threads)
    , geometry_(geometryOf(layout, dotsPerInch))
    , page_(document_.newPage(geometry_), devicePixel) {}

void PdfCanvas::fill(const QRectF& box, const QColor& colour) {
    if (isActive())
        page_.fill(box, colour);
}

void PdfCanvas::outline(const QRectF& box, const QColor& colour) {
    if (isActive())
        page_.outline(box, colour);
}

void PdfCanvas::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                       const QColor& colour) {
    if (isActive())
        page_.glyphs(topLeft, runs, clusters, colour);
}

PdfPageCanvas PdfCanvas::blankPage() {
    return PdfPageCanvas(document_.newPage(geometry_), page_.devicePixel());
}

void PdfCanvas::place(PdfPageCanvas::Taken page) {
    if (isActive())
        page_.replace(std::move(page));
}

// The writer's own failures (memory) stop the document as a failed write does; the first one is
// kept for the printer to report at the next page or at the end.
bool PdfCanvas::addCurrentPage() {
    if (!isActive())
        return false;
    PdfPageCanvas::Taken taken = page_.take();
    if (taken.failure) {
        failure_ = std::move(taken.failure);
        return false;
    }
    try {
        document_.addPage(std::move(taken.page));
    } catch (...) {
        keepFailure();
    }
    return isActive();
}

void PdfCanvas::keepFailure() {
    if (!document_.failed())
        failure_ = std::current_exception();
}

bool PdfCanvas::newPage() {
    return addCurrentPage();
}

bool PdfCanvas::finish() {
    if (!addCurrentPage())
        return false;
    try {
        document_.finish();
    } catch (...) {
        keepFailure();
    }
    return isActive();
}

} // namespace zp
