#include "platform/printing/PaintCanvas.h"

#include <QPainterPath>

namespace zp {

PaintCanvas::PaintCanvas(QPainter& painter, QSizeF devicePixel) : painter_(painter), pixel_(devicePixel) {}

void PaintCanvas::prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

QRectF PaintCanvas::boxThrough(double left, double top, double right, double bottom) const {
    return {QPointF(left, top), QPointF(right + pixel_.width(), bottom + pixel_.height())};
}

void PaintCanvas::fill(const QRectF& box, const QColor& colour) { painter_.fillRect(box, colour); }

void PaintCanvas::usePen(const QColor& colour) {
    if (colour != penColour_ || !penColour_.isValid()) {
        painter_.setPen(QPen(colour, pixel_.width(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        penColour_ = colour;
    }
}

void PaintCanvas::outline(const QRectF& box, const QColor& colour) {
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

void PaintCanvas::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs) {
    usePen(Qt::black); // text is printed in black
    for (const QGlyphRun& run : runs)
        painter_.drawGlyphRun(topLeft, run);
}

} // namespace zp
