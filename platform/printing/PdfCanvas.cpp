#include "platform/printing/PdfCanvas.h"

#include <exception>

namespace zp {

namespace {
PdfPage::Geometry geometryOf(const QPageLayout& layout, int dotsPerInch) {
    const double pointsPerPixel = 72.0 / dotsPerInch;
    const QPointF origin = layout.mode() == QPageLayout::FullPageMode
                               ? QPointF()
                               : QPointF(layout.paintRectPixels(dotsPerInch).topLeft()) * pointsPerPixel;
    return {QSizeF(layout.fullRectPoints().size()), origin, pointsPerPixel};
}
} // namespace

PdfCanvas::PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
                     const QString& title, int threads)
    : document_(out, {title, QStringLiteral("ZorvanePrint")}, threads), geometry_(geometryOf(layout, dotsPerInch)),
      pixel_(devicePixel), page_(document_.newPage(geometry_)) {}

// The writer's own failures (memory, a face without tables) stop the document as a failed
// write does: the printer reports it at the next page or at the end.
template <typename Call>
void PdfCanvas::guarded(Call&& call) {
    if (failed_)
        return;
    try {
        call();
    } catch (const std::exception&) {
        failed_ = true;
    }
}

void PdfCanvas::fill(const QRectF& box, const QColor& colour) {
    guarded([&] { page_->fill(box, colour); });
}

void PdfCanvas::outline(const QRectF& box, const QColor& colour) {
    guarded([&] { page_->outline(box, colour, pixel_); });
}

void PdfCanvas::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const QColor& colour) {
    guarded([&] { page_->text(topLeft, runs, colour); });
}

bool PdfCanvas::newPage() {
    guarded([&] {
        document_.addPage(std::move(*page_));
        page_.emplace(document_.newPage(geometry_));
    });
    return !failed_ && !document_.failed();
}

bool PdfCanvas::finish() {
    guarded([&] {
        document_.addPage(std::move(*page_));
        page_.reset();
        if (!document_.finish())
            failed_ = true;
    });
    return !failed_;
}

} // namespace zp
