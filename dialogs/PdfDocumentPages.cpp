/*
 * Serves a PDF held in memory as preview pages: the constructor loads it once, and each
 * paintPage() call renders one page at the size the painter gives the paper.
 */
#include "dialogs/PdfDocumentPages.h"

#include <QPainter>
#include <QPdfDocumentRenderOptions>

#include <cstdint>
#include <utility>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"

namespace zp {

// The buffer reads bytes_ in place and the document reads through the buffer, so the members must
// stay declared in this order: they are destroyed in reverse.
PdfDocumentPages::PdfDocumentPages(QByteArray pdf) : bytes_(std::move(pdf)), input_(&bytes_) {
    input_.open(QIODevice::ReadOnly);
    document_.load(&input_);
    if (document_.status() != QPdfDocument::Status::Ready || document_.pageCount() < 1)
        throw Failure(static_cast<std::int32_t>(ErrorNumber::InternalError),
                      "The preview cannot show the report: its document cannot be read");
}

int PdfDocumentPages::pageCount() const { return document_.pageCount(); }

// The first page's size stands for every page.
QSizeF PdfDocumentPages::pageSize() const { return document_.pagePointSize(0); }

void PdfDocumentPages::paintPage(int index, QPainter& painter) {
    // Rendered at the painter's own resolution, then drawn one image pixel on one device pixel.
    const QRectF paper = painter.transform().mapRect(QRectF(QPointF(), document_.pagePointSize(index)));
    QPdfDocumentRenderOptions options;
    if (!painter.testRenderHint(QPainter::Antialiasing))
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::TextAliased |
                               QPdfDocumentRenderOptions::RenderFlag::ImageAliased |
                               QPdfDocumentRenderOptions::RenderFlag::PathAliased);
    const QImage image = document_.render(index, paper.size().toSize(), options);
    painter.save();
    // paper is already mapped: 612 by 792 points under a scale of 2 became 1224 by 1584, and the
    // transform would enlarge the image again.
    painter.resetTransform();
    painter.drawImage(paper.topLeft(), image);
    painter.restore();
}

} // namespace zp
