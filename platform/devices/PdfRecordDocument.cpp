#include "platform/devices/PdfRecordDocument.h"

#include "platform/devices/PdfPageTestSeam.h"

#include <optional>
#include <variant>

namespace zp {

namespace {

test_seam::PdfDrawingHook drawingHook;

PdfPage::Geometry geometryOf(const QPageLayout& layout) {
    constexpr double PointsPerPixel = 72.0 / CanvasPen::CanvasDotsPerInch;
    const QPointF origin =
        layout.mode() == QPageLayout::FullPageMode
            ? QPointF()
            : QPointF(layout.paintRectPixels(CanvasPen::CanvasDotsPerInch).topLeft()) * PointsPerPixel;
    return {QSizeF(layout.fullRectPoints().size()), origin, PointsPerPixel};
}

} // namespace

void test_seam::setPdfDrawingHook(PdfDrawingHook hook) {
    drawingHook = std::move(hook);
}

PdfRecordDocument::PdfRecordDocument(QIODevice& out, const QPageLayout& layout, const QString& title,
                                     int threads)
    : document_(out, {title, QStringLiteral("ZorvanePrint")}, threads)
    , geometry_(geometryOf(layout)) {}

PdfRecordDocument::Pages::Pages(PdfRecordDocument& document, CanvasPen& pen)
    : pen_(pen)
    , next_(document.document_.newPage(document.geometry_)) {}

PdfPage PdfRecordDocument::Pages::make(const PageRecord& record) {
    try {
        draw(next_, record);
    } catch (...) {
        pen_.releaseKept();
        next_ = next_.successor(); // what the failed page drew is not the next page's
        throw;
    }
    pen_.releaseKept();
    PdfPage page = std::move(next_);
    next_ = page.successor(); // goes on with the faces this one met
    return page;
}

void PdfRecordDocument::Pages::draw(PdfPage& page, const PageRecord& record) {
    const QSizeF pixel = pen_.devicePixel();
    for (const PageRecord::Item& item : record.items()) {
        if (drawingHook)
            drawingHook();
        std::visit(
            PageItemVisitor{
                [&](const PageRecord::Fill& f) { page.fill(pen_.rect(f.box), CanvasPen::colour(f.colour)); },
                [&](const PageRecord::Outline& o) {
                    page.outline(pen_.rect(o.box), CanvasPen::colour(o.colour), pixel);
                },
                [&](const PageRecord::Text& t) {
                    const QColor colour = CanvasPen::colour(t.font.colour);
                    const QPointF at = CanvasPen::topLeft(t);
                    // One line under the whole text, whatever its faces.
                    const std::optional<CanvasPen::KeptRun> kept = pen_.kept(t);
                    if (kept && !kept->laidOut) {
                        page.run(at, kept->face, kept->glyphs, kept->positions, kept->count, colour);
                        if (!kept->underline.isEmpty())
                            page.fill(kept->underline.translated(at), colour);
                        return;
                    }
                    const TextShaper::Shaped& shaped = kept ? *kept->laidOut : pen_.shape(record, t);
                    page.text(at, shaped.runs, shaped.clusters, colour);
                    if (!shaped.underline.isEmpty())
                        page.fill(shaped.underline.translated(at), colour);
                },
                [&](const PageRecord::Line& l) {
                    page.line(QLineF(l.x1, l.y1, l.x2, l.y2), l.width, CanvasPen::colour(l.colour));
                },
                [&](const PageRecord::Image& i) { page.image(pen_.rect(i.box), i.pixels); },
            },
            item);
    }
}

void PdfRecordDocument::add(PdfPage page) {
    document_.addPage(std::move(page));
}

void PdfRecordDocument::finish(int copies) {
    document_.finish(copies);
}

} // namespace zp
