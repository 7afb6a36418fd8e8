#include "platform/printing/PdfPageCanvas.h"

#include <exception>

namespace zp {

PdfPageCanvas::PdfPageCanvas(PdfPage page, QSizeF devicePixel) : page_(std::move(page)), pixel_(devicePixel) {}

template <typename Call>
void PdfPageCanvas::guarded(Call&& call) {
    if (failed_)
        return;
    try {
        call();
    } catch (const std::exception&) {
        failed_ = true;
    }
}

void PdfPageCanvas::fill(const QRectF& box, const QColor& colour) {
    guarded([&] { page_.fill(box, colour); });
}

void PdfPageCanvas::outline(const QRectF& box, const QColor& colour) {
    guarded([&] { page_.outline(box, colour, pixel_); });
}

void PdfPageCanvas::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                           const QColor& colour) {
    guarded([&] { page_.text(topLeft, runs, clusters, colour); });
}

PdfPageCanvas::Taken PdfPageCanvas::take() {
    PdfPage next = page_.successor();
    Taken taken{std::move(page_), failed_};
    page_ = std::move(next);
    failed_ = false;
    return taken;
}

void PdfPageCanvas::replace(Taken page) {
    page_ = std::move(page.page);
    failed_ = failed_ || page.failed;
}

} // namespace zp
