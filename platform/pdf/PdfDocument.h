#pragma once

#include "platform/core/OrderedJobs.h"
#include "platform/pdf/PdfFonts.h"
#include "platform/pdf/PdfImages.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PdfRef.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace zp {

class PdfDeflate;
class PdfDict;

// A PDF document written to a device as its pages come: each page's content stream is made and
// compressed on a worker thread (as many as asked, at most a few pages per thread held at once,
// so memory stays that of a few pages however long the document: OrderedJobs), and written in
// page order by the thread that adds the pages. The fonts, as subsets of the glyphs used, the
// page tree and the document information come at finish(), with any further copies of the
// pages: each copy's page objects point at the content streams of the first, and are written
// compressed, many to an object stream, found through a cross-reference stream (PDF 1.5), so a
// copy costs a few bytes a page. Each image (by its pixels) is written once, before the first
// page that draws it, and every page names it. A document of one copy has a cross-reference table. The file
// is the same, byte for byte, for the same pages and information whatever the number of threads: nothing in
// it depends on time, place or the order in which workers finish.
//
// A failed write (a full disk) stops all further writing: it is kept as the Failure it is
// (ErrorNumber::FileNotWritable, with the device's reason), every later write does nothing, and
// finish() throws it. What else stops the document (memory, a font that cannot be embedded)
// passes to the caller as it was thrown, at addPage or finish; a finish asked again after one
// that failed fails again the same way. A document that goes without finish() is abandoned:
// what is written stays as it is (the owner of the device removes it).
class PdfDocument final {
public:
    struct Info {
        QString title;
        QString creator;
    };
    // 0 threads: one per processor this process may use.
    PdfDocument(QIODevice& out, Info info, int threads = 0);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // A page of this document, to draw on any one thread.
    PdfPage newPage(const PdfPage::Geometry& geometry) { return PdfPage(fonts_, geometry); }
    // Queues the page after the ones added before; may write pages that are ready.
    void addPage(PdfPage page);
    // Writes the rest, the pages copies times in all, collated (1 to 9999); throws the failed
    // write's Failure, or what stopped the rest.
    void finish(int copies = 1);
    // Whether a write failed: nothing more is written.
    bool failed() const { return writeFailure_ != nullptr; }
    int threads() const;

    // Defined where the document is: a page on its way.
    struct Done;
    using Workers = OrderedJobs<Done>;

private:
    void writeDone(Done& done);
    void writeImage(const Done& done, std::size_t index);
    void writePageObject(PdfRef contents, QSizeF paper);
    static void pageEntries(PdfDict& d, PdfRef parent, PdfRef resources, PdfRef contents, QSizeF paper);
    void writeCopies(int copies); // the further copies' page objects, in object streams
    void writeCrossReferenceStream();
    void writeRest(int copies); // the rest of finish(): the pages in flight, then the parts below
    void writeFonts();
    PdfRef writeFont(const PdfFont& font, const std::vector<bool>& used, PdfDeflate& deflate);
    void writePageTree();
    void writeCatalog();
    void writeInfo();
    void writeCrossReferences();

    void write(const QByteArray& bytes);
    void writeBuffered();
    void stopWriting(std::string_view reason); // keeps the first failed write
    PdfRef newObject();                        // the one allocator of object numbers
    void beginObject(PdfRef object);           // records where it starts
    void writeObject(PdfRef object, const std::function<void(PdfDict&)>& entries);
    // A Flate-compressed stream, with entries of its own after /Length and /Filter.
    void writeStream(PdfRef object, const QByteArray& compressed,
                     const std::function<void(PdfDict&)>& entries = {});

    QIODevice& out_;
    Info info_;
    PdfFonts fonts_;
    PdfImages images_;                 // numbered as pages are added
    std::vector<PdfRef> imageObjects_; // by number, once written
    int threads_;
    std::unique_ptr<Workers> workers_;
    QByteArray buffer_;
    std::int64_t written_ = 0;
    std::exception_ptr writeFailure_; // the first write that failed, as its Failure
    bool finished_ = false;
    std::exception_ptr finishFailure_;
    std::vector<std::int64_t> offsets_; // of object n at n - 1; -1 until written, or compressed
    // Of the objects written compressed: object number, and its object stream and place in it.
    struct Compressed {
        int number, stream, index;
    };
    std::vector<Compressed> compressed_;
    PdfRef catalog_, pages_, resources_, infoObject_;
    std::vector<PdfRef> pageObjects_;
    struct PageContent {
        PdfRef contents;
        QSizeF paper;
    };
    std::vector<PageContent> contents_;   // of the first copy, in page order
    std::vector<std::vector<bool>> used_; // per font, per glyph
};

} // namespace zp
