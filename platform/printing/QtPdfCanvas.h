#pragma once

#include "platform/printing/PaintCanvas.h"

#include <QGlyphRun>
#include <QList>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

namespace zp {

// One document drawn as PDF by Qt's own writer (QPdfWriter), in canvas pixels of the given
// resolution with the origin at the top-left of the printable area, through the printers' one
// drawing path (PaintCanvas): what the built-in printers wrote before they had a writer of
// their own (PdfCanvas), kept as the reference that writer is read back against and measured
// against. The printer's device pixel, in canvas pixels, is the width of every outline. RAII:
// the painter ends with the object.
//
// By default each page is written with as few PDF operations as show it (PaintCanvas's
// PerPage); what is held is written at a new page, at finish, and when the canvas goes.
// PerCall writes each call as its own operation, as it comes.
class QtPdfCanvas final : public Canvas {
public:
    using Batching = PaintCanvas::Batching;

    QtPdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
                const QString& title, Batching batching = Batching::PerPage);
    ~QtPdfCanvas();
    QtPdfCanvas(const QtPdfCanvas&) = delete;
    QtPdfCanvas& operator=(const QtPdfCanvas&) = delete;

    bool isActive() const { return painter_.isActive(); }
    PaintCanvas& paint() { return *canvas_; }
    QSizeF devicePixel() const override { return canvas_->devicePixel(); }
    void fill(const QRectF& box, const QColor& colour) override { canvas_->fill(box, colour); }
    void outline(const QRectF& box, const QColor& colour) override { canvas_->outline(box, colour); }
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                const QColor& colour) override {
        canvas_->glyphs(topLeft, runs, clusters, colour);
    }
    bool newPage();
    bool finish(); // writes the end of the PDF

private:
    QPdfWriter writer_;
    QPainter painter_;
    std::optional<PaintCanvas> canvas_;
};

} // namespace zp
