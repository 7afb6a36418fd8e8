#pragma once

#include "platform/pdf/PdfDocument.h"
#include "platform/printing/Canvas.h"
#include "platform/printing/PdfPageCanvas.h"

#include <QPageLayout>
#include <QString>

namespace zp {

// One document of the built-in printers (Save as PDF, the print server's spool file, the
// preview) drawn as PDF by the report's own writer, in canvas pixels of the given resolution
// with the origin at the top-left of the printable area. Paper and origin are placed as Qt's
// writer places them (the paper in whole points, the printable area's corner on a whole canvas
// pixel), so a page reads and looks as Qt's would. Pages are made on every processor this
// process may use (threads 0) and written in order.
//
// newPage and finish return false once a write failed (a full disk) or a page's drawing or the
// writer itself failed (memory, a face without tables: see PdfPageCanvas); nothing more is
// written after that, and failure() is the first such failure itself, for the printer to tell
// as it is. A canvas that goes without finish() leaves its output unfinished: the output's owner
// drops it.
//
// Pages may also be drawn apart, on other threads (blankPage), and put in place of the current
// page (place) while nothing is drawn on it: the document is the same as if they had been drawn
// here.
class PdfCanvas final : public Canvas {
public:
    PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
              const QString& title, int threads = 0);

    bool isActive() const { return !failure_ && !document_.failed(); }
    QSizeF devicePixel() const override { return page_.devicePixel(); }
    void fill(const QRectF& box, const QColor& colour) override;
    void outline(const QRectF& box, const QColor& colour) override;
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                const QColor& colour) override;
    bool newPage();
    bool finish(); // writes the end of the PDF
    // What stopped the drawing or the writer, first; null when nothing did or a write failed first.
    std::exception_ptr failure() const { return failure_; }

    // A canvas for one page of this document, to draw on any one thread.
    PdfPageCanvas blankPage();
    void place(PdfPageCanvas::Taken page);

private:
    bool addCurrentPage();
    void keepFailure(); // of the exception being handled, unless a write failed before it

    PdfDocument document_;
    PdfPage::Geometry geometry_;
    PdfPageCanvas page_;
    std::exception_ptr failure_;
};

} // namespace zp
