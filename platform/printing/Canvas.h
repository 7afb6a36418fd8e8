#pragma once

#include "platform/printing/TextShaper.h"

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace zp {

// What the printers draw on, in canvas pixels with the origin at the top-left of the printable
// area: boxes filled, boxes outlined one device pixel inside their edges, and shaped text in a
// colour. devicePixel is the printer's device pixel in canvas pixels: the width of every outline,
// and what a box reaches past its second corner. Qt's painter (PaintCanvas) and the report's
// own PDF writer (PdfCanvas) draw the same page from the same calls.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual QSizeF devicePixel() const = 0;
    virtual void fill(const QRectF& box, const QColor& colour) = 0;
    virtual void outline(const QRectF& box, const QColor& colour) = 0;
    // Glyph runs, and what their glyphs print (none: each glyph is its face's character).
    virtual void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                        const QColor& colour) = 0;

    // A shaped text: its runs, and its underline under the whole of it, in the text's colour.
    void text(const QPointF& topLeft, const TextShaper::Shaped& shaped, const QColor& colour) {
        glyphs(topLeft, shaped.runs, shaped.clusters, colour);
        if (!shaped.underline.isEmpty())
            fill(shaped.underline.translated(topLeft), colour);
    }

    // The box with both corners inside it: from the top-left of the first corner's device pixel to
    // the far edge of the second corner's.
    QRectF boxThrough(double left, double top, double right, double bottom) const {
        const QSizeF pixel = devicePixel();
        return {QPointF(left, top), QPointF(right + pixel.width(), bottom + pixel.height())};
    }
};

} // namespace zp
