#include "platform/pdf/PdfDocument.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/core/Processors.h"
#include "platform/pdf/PdfDeflate.h"
#include "platform/pdf/PdfSyntax.h"

namespace zp {

namespace {
constexpr qsizetype WriteChunk = 1 << 20;
// Pages held per thread: enough that no worker waits for the writer, few enough that memory
// stays that of a handful of pages.
constexpr std::size_t PagesPerThread = 1;
constexpr int CatalogObject = 1, PagesObject = 2, ResourcesObject = 3, InfoObject = 4;

QByteArray reference(int object) {
    QByteArray r;
    PdfSyntax::appendInt(r, object);
    r += " 0 R";
    return r;
}
} // namespace

// A page being made, and what it became.
struct PdfDocument::Done {
    PdfPage page;
    QByteArray stream; // compressed
    std::vector<std::pair<int, std::vector<std::uint32_t>>> glyphs;
};

namespace {

// What one thread does with each page: builds its content stream and compresses it, in working
// space of its own that it keeps from page to page.
PdfDocument::Workers::Runner pageMaker() {
    struct Space {
        PdfDeflate deflate;
        PdfPage::Content content;
    };
    auto space = std::make_shared<Space>();
    return [space](PdfDocument::Done& done) {
        done.page.content(space->content);
        done.page.releaseDrawing();
        done.stream = space->deflate.compress(space->content.stream);
        done.glyphs = std::move(space->content.glyphs);
    };
}

} // namespace

PdfDocument::PdfDocument(QIODevice& out, Info info, int threads)
    : out_(out), info_(std::move(info)),
      threads_(threads > 0 ? threads : usableProcessors()),
      // With one thread the pages are made where they are added; threads start as pages queue
      // up, so a short document starts only the few it needs.
      workers_(std::make_unique<Workers>(threads_ == 1 ? 0 : threads_, Workers::Start::AsJobsCome, pageMaker)) {
    offsets_.assign(4, -1); // catalog, page tree, resources, information: written last
    // A binary comment after the header tells transfer programs that the file is binary.
    // 1.6: compact (CFF) faces are embedded as OpenType font files.
    write(QByteArrayLiteral("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n"));
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::threads() const { return threads_; }

void PdfDocument::write(const QByteArray& bytes) {
    buffer_ += bytes;
    written_ += bytes.size();
    if (buffer_.size() >= WriteChunk)
        writeBuffered();
}

void PdfDocument::writeBuffered() {
    if (!failed_ && !buffer_.isEmpty() && out_.write(buffer_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

int PdfDocument::newObject() {
    offsets_.push_back(-1);
    return int(offsets_.size());
}

void PdfDocument::beginObject(int number) {
    // The cross-reference table gives an offset ten digits: an object starting past them could
    // not be found, so the file would be broken. It stops as a failed write does.
    constexpr std::int64_t LastOffset = 9'999'999'999;
    if (written_ > LastOffset)
        failed_ = true;
    offsets_[std::size_t(number - 1)] = written_;
    QByteArray head;
    PdfSyntax::appendInt(head, number);
    head += " 0 obj\n";
    write(head);
}

void PdfDocument::writeStream(int number, const QByteArray& dictionary, const QByteArray& data, bool compressed) {
    beginObject(number);
    QByteArray head("<< /Length ");
    PdfSyntax::appendInt(head, data.size());
    if (compressed)
        head += " /Filter /FlateDecode";
    head += ' ';
    head += dictionary;
    head += ">>\nstream\n";
    write(head);
    write(data);
    write(QByteArrayLiteral("\nendstream\nendobj\n"));
}

void PdfDocument::addPage(PdfPage page) {
    if (finished_)
        return;
    page.numberFaces();
    inFlight_.push_back(workers_->submit(Done{std::move(page), {}, {}}));
    // Write what is ready at the front; wait only when too many pages are held.
    while (!inFlight_.empty() &&
           (inFlight_.size() > PagesPerThread * std::max<std::size_t>(1, workers_->threads()) ||
            workers_->done(*inFlight_.front()))) {
        workers_->wait(*inFlight_.front());
        writeDone(*inFlight_.front());
        inFlight_.pop_front();
    }
}

void PdfDocument::writeDone(Workers::Entry& made) {
    if (made.error)
        std::rethrow_exception(made.error);
    Done& done = made.job;
    for (auto& [font, ids] : done.glyphs) {
        if (used_.size() <= std::size_t(font))
            used_.resize(std::size_t(font) + 1);
        std::vector<bool>& used = used_[std::size_t(font)];
        if (!ids.empty() && used.size() <= ids.back())
            used.resize(ids.back() + 1);
        for (std::uint32_t g : ids)
            used[g] = true;
    }
    const int contents = newObject();
    writeStream(contents, QByteArray(), done.stream, true);
    done.stream = QByteArray();
    const int pageObject = newObject();
    beginObject(pageObject);
    const QSizeF paper = done.page.geometry().paper;
    QByteArray dict("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
    PdfSyntax::appendMilli(dict, PdfSyntax::toMilli(paper.width()));
    dict += ' ';
    PdfSyntax::appendMilli(dict, PdfSyntax::toMilli(paper.height()));
    dict += "] /Resources 3 0 R /Contents " + reference(contents) + " >>\nendobj\n";
    write(dict);
    pageObjects_.push_back(pageObject);
}

bool PdfDocument::finish() {
    if (finished_) {
        // Asked again, a document that failed to finish says so, and why.
        if (finishFailure_)
            std::rethrow_exception(finishFailure_);
        return !failed_;
    }
    finished_ = true;
    try {
        return writeRest();
    } catch (...) {
        finishFailure_ = std::current_exception();
        throw;
    }
}

bool PdfDocument::writeRest() {
    while (!inFlight_.empty()) {
        workers_->wait(*inFlight_.front());
        writeDone(*inFlight_.front());
        inFlight_.pop_front();
    }

    PdfDeflate deflate;
    QByteArray fontDict;
    for (int f = 0; f < fonts_.count(); ++f) {
        const PdfFont& font = fonts_.font(f);
        const std::vector<bool> none;
        const PdfFont::Subset subset = font.subset(std::size_t(f) < used_.size() ? used_[std::size_t(f)] : none);
        const bool trueType = font.outlines() == PdfFont::Outlines::TrueType;
        const int type0 = newObject(), cidFont = newObject(), descriptor = newObject(), file = newObject(),
                  toUnicode = newObject(), cidToGid = trueType ? newObject() : 0;
        fontDict += "/F";
        PdfSyntax::appendInt(fontDict, f);
        fontDict += ' ' + reference(type0) + ' ';

        beginObject(type0);
        write("<< /Type /Font /Subtype /Type0 /BaseFont /" + subset.baseName +
              " /Encoding /Identity-H /DescendantFonts [" + reference(cidFont) + "] /ToUnicode " +
              reference(toUnicode) + " >>\nendobj\n");
        beginObject(cidFont);
        write("<< /Type /Font /Subtype /" + QByteArray(trueType ? "CIDFontType2" : "CIDFontType0") + " /BaseFont /" +
              subset.baseName + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>" +
              " /FontDescriptor " + reference(descriptor) + " /DW 0 /W [" + subset.widths + "]" +
              (trueType ? " /CIDToGIDMap " + reference(cidToGid) : QByteArray()) + " >>\nendobj\n");
        beginObject(descriptor);
        write("<< /Type /FontDescriptor /FontName /" + subset.baseName + ' ' + subset.descriptor +
              (trueType ? " /FontFile2 " : " /FontFile3 ") + reference(file) + " >>\nendobj\n");
        const QByteArray program = deflate.compress(subset.fontFile);
        QByteArray programDict;
        if (trueType) {
            programDict = "/Length1 ";
            PdfSyntax::appendInt(programDict, subset.fontFile.size());
            programDict += ' ';
        } else {
            programDict = "/Subtype /OpenType ";
        }
        writeStream(file, programDict, program, true);
        writeStream(toUnicode, QByteArray(), deflate.compress(subset.toUnicode), true);
        if (trueType)
            writeStream(cidToGid, QByteArray(), deflate.compress(subset.cidToGid), true);
    }

    beginObject(ResourcesObject);
    write("<< /Font << " + fontDict + ">> /ProcSet [/PDF /Text] >>\nendobj\n");
    beginObject(PagesObject);
    QByteArray pages("<< /Type /Pages /Kids [");
    for (std::size_t i = 0; i < pageObjects_.size(); ++i) {
        if (i > 0)
            pages += i % 16 == 0 ? '\n' : ' ';
        pages += reference(pageObjects_[i]);
    }
    pages += "] /Count ";
    PdfSyntax::appendInt(pages, std::int64_t(pageObjects_.size()));
    write(pages + " >>\nendobj\n");
    beginObject(CatalogObject);
    write(QByteArrayLiteral("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"));
    beginObject(InfoObject);
    write("<< /Title " + PdfSyntax::textString(info_.title) + " /Creator " + PdfSyntax::textString(info_.creator) +
          " /Producer " + PdfSyntax::textString(info_.creator) + " >>\nendobj\n");

    const std::int64_t xref = written_;
    QByteArray table("xref\n0 ");
    PdfSyntax::appendInt(table, std::int64_t(offsets_.size()) + 1);
    table += "\n0000000000 65535 f \n";
    for (std::int64_t offset : offsets_) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        table.append(entry, 20);
    }
    table += "trailer\n<< /Size ";
    PdfSyntax::appendInt(table, std::int64_t(offsets_.size()) + 1);
    table += " /Root 1 0 R /Info 4 0 R >>\nstartxref\n";
    PdfSyntax::appendInt(table, xref);
    table += "\n%%EOF\n";
    write(table);
    writeBuffered();
    return !failed_;
}

} // namespace zp
