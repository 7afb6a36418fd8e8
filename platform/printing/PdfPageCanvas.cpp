#include "platform/printing/PdfPageCanvas.h"

#include "platform/printing/PdfPageTestSeam.h"

namespace zp {

namespace {
test_seam::PdfDrawingHook drawingHook;
}

void test_seam::setPdfDrawingHook(PdfDrawingHook hook) {
    drawingHook = std::move(hook);
}

PdfPageCanvas::PdfPageCanvas(PdfPage page, QSizeF devicePixel)
    : page_(std::move(page))
    , pixel_(devicePixel) {}

template <typename Call> void PdfPageCanvas::guarded(Call&& call) {
    if (failure_)
        return;
    try {
        if (drawingHook)
            drawingHook();
        call();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void PdfPageCanvas::fill(const QRectF& box, const QColor& colour) {
    guarded([&] { page_.fill(box, colour); });
}

void PdfPageCanvas::outline(const QRectF& box, const QColor& colour) {
    guarded([&] { page_.outline(box, colour, pixel_); });
}

void PdfPageCanvas::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs,
                           const GlyphClusters& clusters, const QColor& colour) {
    guarded([&] { page_.text(topLeft, runs, clusters, colour); });
}

PdfPageCanvas::Taken PdfPageCanvas::take() {
    PdfPage next = page_.successor();
    Taken taken{std::move(page_), std::move(failure_)};
    page_ = std::move(next);
    failure_ = nullptr;
    return taken;
}

void PdfPageCanvas::replace(Taken page) {
    page_ = std::move(page.page);
    if (!failure_)
        failure_ = std::move(page.failure);
}

} // namespace zp
