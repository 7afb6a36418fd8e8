#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <optional>

#include "platform/printing/PaintCanvas.h"

namespace zp {

// One document being drawn as PDF, in canvas pixels of the given resolution with the origin at
// the top-left of the printable area (the page margins), through the printers' one drawing path
// (PaintCanvas). The printer's device pixel, in canvas pixels, is the width of every outline.
// RAII: the painter ends with the object.
//
// Every drawing call of a document comes through fill, outline, glyphs (or paint()'s) and
// newPage. By default each page is written with as few PDF operations as show it (PaintCanvas's
// PerPage); what is held is written at a new page, at finish, and when the canvas goes (an
// abandoned document). PerCall writes each call as its own operation, as it comes.
class PdfCanvas final {
public:
    using Batching = PaintCanvas::Batching;

    PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
              const QString& title, Batching batching = Batching::PerPage);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    bool isActive() const { return painter_.isActive(); }
    PaintCanvas& paint() { return *canvas_; }
    QSizeF devicePixel() const { return canvas_->devicePixel(); }
    QRectF boxThrough(double left, double top, double right, double bottom) const {
        return canvas_->boxThrough(left, top, right, bottom);
    }
    void fill(const QRectF& box, const QColor& colour) { canvas_->fill(box, colour); }
    void outline(const QRectF& box, const QColor& colour) { canvas_->outline(box, colour); }
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs) { canvas_->glyphs(topLeft, runs); }
    void text(const QPointF& topLeft, const TextShaper::Shaped& shaped) { canvas_->text(topLeft, shaped); }
    bool newPage();
    bool finish(); // writes the end of the PDF

private:
    QPdfWriter writer_;
    QPainter painter_;
    std::optional<PaintCanvas> canvas_;
};

} // namespace zp
