#pragma once

#include "platform/core/PageRecord.h"
#include "platform/devices/CanvasPen.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"

#include <QIODevice>
#include <QPageLayout>
#include <QString>

namespace zp {

// One document of the report's own PDF writer whose pages are page records (the built-in
// printers' Save as PDF and the print server's spool file), drawn in canvas pixels of one twip
// with the origin at the top-left of the printable area. Paper and origin are placed as Qt's
// writer places them (the paper in whole points, the printable area's corner on a whole canvas
// pixel), so a page reads and looks as Qt's would. Pages are compressed on as many threads as
// asked (0: every processor this process may use) and written in order (see PdfDocument).
//
// A page is made from its record by a Pages of the document, with the pen of the thread that
// makes it (its faces, its device pixel), on any thread: the report's own thread renders with
// the document's, a page thread with one of its own. Pages are added in page order. Failures are
// zp::Failure (or std::bad_alloc), as PdfDocument tells them: writeFailed() says whether they
// come from a failed write. A document that goes without finish() leaves its output unfinished:
// the output's owner drops it.
class PdfRecordDocument final {
public:
    PdfRecordDocument(QIODevice& out, const QPageLayout& layout, const QString& title, int threads = 0);

    // One thread's maker of this document's pages: it keeps the faces its pages met from page to
    // page, so a page asks for each only once.
    class Pages final {
    public:
        Pages(PdfRecordDocument& document, CanvasPen& pen);
        // The record's page: InvalidPropertyValue for a colour or font the printers do not take,
        // FontNotAvailable for a face without outlines.
        PdfPage make(const PageRecord& record);

    private:
        void draw(PdfPage& page, const PageRecord& record);

        CanvasPen& pen_;
        PdfPage next_;
    };

    void add(PdfPage page); // after the pages added before
    // Writes the rest: copies of the document, collated, share the pages' content streams.
    void finish(int copies = 1);
    bool writeFailed() const { return document_.failed(); }

private:
    PdfDocument document_;
    PdfPage::Geometry geometry_;
};

} // namespace zp
