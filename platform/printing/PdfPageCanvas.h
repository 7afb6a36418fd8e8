#pragma once

#include "platform/pdf/PdfPage.h"
#include "platform/printing/Canvas.h"

#include <QSizeF>
#include <exception>

namespace zp {

// One page of a document of the report's own PDF writer as a canvas (see PdfCanvas, which draws
// its pages on one, and whose workers draw theirs on others). The writer's own failures (memory,
// a face without tables) stop the page's drawing as a failed write stops a document: nothing more
// is drawn on it, and the first failure itself goes with the page taken, for its document to
// report at the next page or at the end.
class PdfPageCanvas final : public Canvas {
public:
    PdfPageCanvas(PdfPage page, QSizeF devicePixel);

    QSizeF devicePixel() const override { return pixel_; }
    void fill(const QRectF& box, const QColor& colour) override;
    void outline(const QRectF& box, const QColor& colour) override;
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                const QColor& colour) override;

    // The page drawn so far, and what stopped its drawing (null when nothing did); the canvas goes
    // on with a new empty page of the same document and a clean record.
    struct Taken {
        PdfPage page;
        std::exception_ptr failure;
    };
    Taken take();
    // Puts a page drawn elsewhere in place of this one's, which has nothing drawn yet (a failure
    // of this one's stays the first).
    void replace(Taken page);

private:
    template <typename Call> void guarded(Call&& call);

    PdfPage page_;
    QSizeF pixel_;
    std::exception_ptr failure_;
};

} // namespace zp
