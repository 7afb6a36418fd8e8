#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

namespace zp {

// How the printers draw on a painter that someone else opened: boxes, outlines and shaped text,
// in canvas pixels, with the one-pixel rules of the report. devicePixel is the printer's device
// pixel in canvas pixels (1 x 1 when the canvas is the device's own grid): the width of every
// outline, and what a box reaches past its second corner. Keeps no state but the pen colour, so
// every printer that draws through it draws the same.
class PaintCanvas final {
public:
    PaintCanvas(QPainter& painter, QSizeF devicePixel);

    QSizeF devicePixel() const { return pixel_; }
    // The box with both corners inside it: from the top-left of the first corner's device pixel to
    // the far edge of the second corner's.
    QRectF boxThrough(double left, double top, double right, double bottom) const;
    void fill(const QRectF& box, const QColor& colour);
    void outline(const QRectF& box, const QColor& colour); // one device pixel inside the box's edges
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs); // in black

    // The painter's state every document starts from.
    static void prepare(QPainter& painter);

private:
    void usePen(const QColor& colour);

    QPainter& painter_;
    QSizeF pixel_;
    QColor penColour_;
};

} // namespace zp
