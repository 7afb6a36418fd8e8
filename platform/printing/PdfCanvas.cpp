#include "platform/printing/PdfCanvas.h"

#include <QPainterPath>

namespace zp {

PdfCanvas::PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
                     const QString& title)
    : writer_(&out)
    , pixel_(devicePixel) {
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
        painter_.setPen(QPen(colour, pixel_.width(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        penColour_ = colour;
    }
}

void PdfCanvas::outline(const QRectF& box, const QColor& colour) {
    const qreal w = pixel_.width(), h = pixel_.height();
    if (qFuzzyCompare(w, h)) {
        usePen(colour);
        // A stroke is centred on its path: half a pixel inwards keeps it inside the box.
        painter_.drawRect(box.adjusted(w / 2, h / 2, -w / 2, -h / 2));
        return;
    }
    // A pen is as wide across as down, so a pixel that is not square outlines as a filled frame.
    QPainterPath frame;
    frame.addRect(box);
    if (const QRectF inner = box.adjusted(w, h, -w, -h); inner.isValid())
        frame.addRect(inner);
    painter_.fillPath(frame, colour);
}

void PdfCanvas::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs) {
    usePen(Qt::black); // text is printed in black
    for (const QGlyphRun& run : runs)
        painter_.drawGlyphRun(topLeft, run);
}

bool PdfCanvas::newPage() { return writer_.newPage(); }

bool PdfCanvas::finish() { return painter_.isActive() && painter_.end(); }

} // namespace zp
