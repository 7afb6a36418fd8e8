#include "platform/devices/QtPdfWriterDocument.h"

namespace zp {

QtPdfWriterDocument::QtPdfWriterDocument(QIODevice& out, const QPageLayout& layout, const QString& title,
                                         Batching batching)
    : writer_(&out)
    , batching_(batching) {
    writer_.setResolution(CanvasPen::CanvasDotsPerInch);
    writer_.setPageLayout(layout);
    writer_.setTitle(title);
    writer_.setCreator(QStringLiteral("ZorvanePrint"));
    if (painter_.begin(&writer_))
        RecordPainter::prepare(painter_);
}

QtPdfWriterDocument::~QtPdfWriterDocument() {
    if (painter_.isActive())
        painter_.end();
}

bool QtPdfWriterDocument::render(const PageRecord& page, CanvasPen& pen) {
    if (pages_++ > 0 && !writer_.newPage())
        return false;
    RecordPainter::paint(painter_, page, pen, batching_);
    return true;
}

bool QtPdfWriterDocument::finish() {
    return painter_.isActive() && painter_.end();
}

} // namespace zp
