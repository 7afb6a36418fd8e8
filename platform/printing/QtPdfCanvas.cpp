#include "platform/printing/QtPdfCanvas.h"

namespace zp {

QtPdfCanvas::QtPdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
                         const QString& title, Batching batching)
    : writer_(&out) {
    writer_.setResolution(dotsPerInch);
    writer_.setPageLayout(layout);
    writer_.setTitle(title);
    writer_.setCreator(QStringLiteral("ZorvanePrint"));
    if (painter_.begin(&writer_))
        PaintCanvas::prepare(painter_);
    canvas_.emplace(painter_, devicePixel, batching);
}

QtPdfCanvas::~QtPdfCanvas() {
    // Inactive once finish() has ended the painter, so nothing is ended twice.
    if (painter_.isActive()) {
        canvas_->flush();
        painter_.end();
    }
}

bool QtPdfCanvas::newPage() {
    canvas_->flush();
    return writer_.newPage();
}

bool QtPdfCanvas::finish() {
    if (!painter_.isActive())
        return false;
    canvas_->flush();
    return painter_.end();
}

} // namespace zp
