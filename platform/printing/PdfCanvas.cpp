#include "platform/printing/PdfCanvas.h"

namespace zp {

PdfCanvas::PdfCanvas(QIODevice& out, const QPageLayout& layout, int dotsPerInch, QSizeF devicePixel,
                     const QString& title)
    : writer_(&out) {
    writer_.setResolution(dotsPerInch);
    writer_.setPageLayout(layout);
    writer_.setTitle(title);
    writer_.setCreator(QStringLiteral("ZorvanePrint"));
    if (painter_.begin(&writer_))
        PaintCanvas::prepare(painter_);
    canvas_.emplace(painter_, devicePixel);
}

PdfCanvas::~PdfCanvas() {
    if (painter_.isActive())
        painter_.end();
}

bool PdfCanvas::newPage() { return writer_.newPage(); }

bool PdfCanvas::finish() { return painter_.isActive() && painter_.end(); }

} // namespace zp
