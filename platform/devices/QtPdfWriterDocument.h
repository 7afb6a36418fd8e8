#pragma once

#include "platform/core/PageRecord.h"
#include "platform/devices/CanvasPen.h"
#include "platform/devices/RecordPainter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace zp {

// One document of page records written as PDF by Qt's own writer (QPdfWriter), in canvas pixels
// of one twip with the origin at the top-left of the printable area, through the one painter
// path (RecordPainter): the reference the report's own writer (PdfRecordDocument) is read back
// against and measured against. RAII: the painter ends with the object. Each page is batched as
// the batching says.
class QtPdfWriterDocument final {
public:
    using Batching = RecordPainter::Batching;

    QtPdfWriterDocument(QIODevice& out, const QPageLayout& layout, const QString& title,
                        Batching batching = Batching::PerPage);
    ~QtPdfWriterDocument();
    QtPdfWriterDocument(const QtPdfWriterDocument&) = delete;
    QtPdfWriterDocument& operator=(const QtPdfWriterDocument&) = delete;

    bool isActive() const { return painter_.isActive(); }
    // Adds the page after the ones before it, drawn with the pen's faces and device pixel; false
    // when the writer refused a new page.
    bool render(const PageRecord& page, CanvasPen& pen);
    bool finish(); // writes the end of the PDF

private:
    QPdfWriter writer_;
    QPainter painter_;
    Batching batching_;
    int pages_ = 0;
};

} // namespace zp
