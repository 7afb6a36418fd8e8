#pragma once

#include <QPageLayout>
#include <QString>

#include <optional>

#include "platform/pdf/PdfDocument.h"
#include "platform/printing/Canvas.h"

namespace zp {

// One document of the built-in printers (Save as PDF, the print server's spool file, the
// preview) drawn as PDF by the report's own writer, in canvas pixels of the given resolution
// with the origin at the top-left of the printable area. Paper and origin are placed as Qt's
// writer places them (the paper in whole points, the printable area's corner on a whole canvas
// pixel), so a page reads and looks as Qt's would. Pages are made on every processor this
// process may use (threads 0) and written in order.
//
// newPage and finish return false once a write failed (a full disk) or a face could not be
// embedded; nothing more is written after that. A canvas that goes without finish() leaves its
// output unfinished: the output's owner drops it.
class PdfCanvas final : public Canvas {
public:
    PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel, const QString& title,
              int threads = 0);

    bool isActive() const { return !failed_; }
    QSizeF devicePixel() const override { return pixel_; }
    void fill(const QRectF& box, const QColor& colour) override;
    void outline(const QRectF& box, const QColor& colour) override;
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const QColor& colour) override;
    bool newPage();
    bool finish(); // writes the end of the PDF

private:
    template <typename Call>
    void guarded(Call&& call);

    PdfDocument document_;
    PdfPage::Geometry geometry_;
    QSizeF pixel_;
    std::optional<PdfPage> page_;
    bool failed_ = false;
};

} // namespace zp
