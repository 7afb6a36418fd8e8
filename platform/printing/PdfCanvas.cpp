#include "platform/printing/PdfCanvas.h"

namespace zp {

PdfCanvas::PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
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

PdfCanvas::~PdfCanvas() {
    if (painter_.isActive()) {
        canvas_->flush();
        painter_.end();
    }
}

bool PdfCanvas::newPage() {
    canvas_->flush();
    return writer_.newPage();
}

bool PdfCanvas::finish() {
    if (!painter_.isActive())
        return false;
    canvas_->flush();
    return painter_.end();
}

} // namespace zp
