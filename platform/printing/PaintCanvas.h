#pragma once

#include "platform/printing/Canvas.h"

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace zp {

// How the printers draw on a painter that someone else opened: boxes, outlines and shaped text,
// in canvas pixels, with the one-pixel rules of the report. devicePixel is the printer's device
// pixel in canvas pixels (1 x 1 when the canvas is the device's own grid): the width of every
// outline (never thinner than one pixel of what the painter draws on, such as a preview's screen),
// and what a box reaches past its second corner. Every printer that draws through it
// draws the same.
//
// PerCall draws each call as it comes and keeps no state but the pen colour. PerPage draws a page
// with as few painter operations as show the same page: glyphs of one font in one glyph run,
// outlines of one colour in one call, fills of one colour in one call, each in call order within
// it. Those are painted fills first, then outlines, then text, which is what the calls show as
// long as a fill covers no earlier outline or text (what is held is drawn before such a fill)
// and an outline crosses no text: a one-pixel rule through a glyph is drawn under it rather than
// over it. Underlined text keeps a run of its own, as its line follows the run. What is held is
// drawn by flush, which the painter's owner calls before a page ends and before the painter does.
class PaintCanvas final : public Canvas {
public:
    enum class Batching { PerCall, PerPage };

    PaintCanvas(QPainter& painter, QSizeF devicePixel, Batching batching = Batching::PerCall);

    QSizeF devicePixel() const override { return pixel_; }
    void fill(const QRectF& box, const QColor& colour) override;
    void outline(const QRectF& box, const QColor& colour) override; // one device pixel inside the box's edges
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                const QColor& colour) override;
    void flush(); // draws what PerPage holds

    // The painter's state every document starts from.
    static void prepare(QPainter& painter);

private:
    // Glyphs of one font and colour at their places on the page, or one decorated run drawn as it
    // came.
    struct TextRun {
        QRawFont font;
        QColor colour;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QGlyphRun decorated;
        QPointF origin;
    };
    // Rectangles of one colour: stroked, or filled.
    struct Boxes {
        QColor colour;
        QList<QRectF> rects;
        QRectF bounds;
        bool empty() const { return rects.isEmpty(); }
    };

    void usePen(const QColor& colour);
    void drawOutline(const QRectF& box, const QColor& colour);
    static void add(Boxes& boxes, const QRectF& rect, const QColor& colour, const QRectF& covers);
    void fillRects(const Boxes& boxes);
    void flushFills();
    void flushOutlines();
    void flushTexts();

    QPainter& painter_;
    QSizeF pixel_;
    Batching batching_;
    QColor penColour_;
    Boxes fills_;
    Boxes outlines_;
    std::vector<TextRun> texts_;
    QRectF textBounds_;
};

} // namespace zp
