#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>

#include "dialogs/PreviewPages.h"

namespace zp {

// The pages of a whole PDF held in memory, each rendered by Qt's PDF module when it is painted.
// Takes the document; throws zp::Failure when it is no readable PDF or has no page.
class PdfDocumentPages final : public PreviewPages {
public:
    explicit PdfDocumentPages(QByteArray pdf);

    int pageCount() const override;
    QSizeF pageSize() const override;
    void paintPage(int index, QPainter& painter) override;

private:
    QByteArray bytes_;
    QBuffer input_;
    QPdfDocument document_;
};

} // namespace zp
