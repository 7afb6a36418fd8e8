#pragma once

#include "platform/core/PageRecord.h"
#include "platform/devices/CanvasPen.h"

#include <QPainter>

namespace zp {

// How the outputs over Qt's painter (an application's QPrinter or QPdfWriter, the preview, the
// reference QPdfWriter document) render a page's record: boxes, outlines and shaped text in
// canvas pixels, converted by the pen, with the one-pixel rules of the report. The painter must
// map the canvas: one pixel per twip, the origin at the printable area's top-left. The device
// pixel is the width of every outline, never thinner than one pixel of what the painter draws on
// (a preview's screen may be coarser than the printer), and what a box reaches past its second
// corner. Every output that renders through it draws the same.
//
// PerItem draws each item as it comes and keeps no state but the pen colour. PerPage draws the
// page with as few painter operations as show the same page: glyphs of one font in one glyph
// run, outlines of one colour in one call, fills of one colour in one call, each in record order
// within it. Those are painted fills first, then outlines, then lines and images (one call each,
// in record order; an image scaled smoothly into its box), then text, which is what the items
// show as long as a fill covers no earlier outline, line, image or text (what is held is drawn
// before such a fill) and an outline crosses no line, image or text: a one-pixel rule through a
// glyph is drawn under it rather than over it. Underlined text keeps a run of its own, as its line follows
// the run. The whole record is drawn before paint returns; a failure (an unknown colour, a font the printers
// do not take) passes through, with what was drawn of the page left on the painter.
class RecordPainter final {
public:
    enum class Batching { PerItem, PerPage };

    static void paint(QPainter& painter, const PageRecord& page, CanvasPen& pen,
                      Batching batching = Batching::PerPage);

    // The painter's state every document starts from.
    static void prepare(QPainter& painter);
};

} // namespace zp
