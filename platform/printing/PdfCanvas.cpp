#include "platform/printing/PdfCanvas.h"

namespace zp {

PdfCanvas::PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, const QString& title)
    : writer_(&out) {
    writer_.setResolution(dotsPerInch);
    writer_.setPageLayout(layout);
    writer_.setTitle(title);
    writer_.setCreator(QStringLiteral("ZorvanePrint"));
    if (painter_.begin(&writer_)) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setBrush(Qt::NoBrush);
        usePen(Qt::black);
    }
}

PdfCanvas::~PdfCanvas() {
    if (painter_.isActive())
        painter_.end();
}

void PdfCanvas::fill(const QRectF& box, const QColor& colour) { painter_.fillRect(box, colour); }

void PdfCanvas::usePen(const QColor& colour) {
    if (colour != penColour_) {
        painter_.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        penColour_ = colour;
    }
}

void PdfCanvas::outline(const QRectF& box, const QColor& colour) {
    usePen(colour);
    // A stroke is centred on its path: half a pixel inwards keeps it inside the box.
    painter_.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

void PdfCanvas::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs) {
    usePen(Qt::black); // text is printed in black
    for (const QGlyphRun& run : runs)
        painter_.drawGlyphRun(topLeft, run);
}

bool PdfCanvas::newPage() { return writer_.newPage(); }

bool PdfCanvas::finish() { return painter_.isActive() && painter_.end(); }

} // namespace zp
