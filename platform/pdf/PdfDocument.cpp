#include "platform/pdf/PdfDocument.h"

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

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
    explicit Done(PdfPage p) : page(std::move(p)) {}
    PdfPage page;
    QByteArray stream; // compressed
    std::vector<std::pair<int, std::vector<std::uint32_t>>> glyphs;
    std::exception_ptr error;
    bool ready = false;

    void make(PdfDeflate& deflate, PdfPage::Content& content) {
        try {
            page.content(content);
            stream = deflate.compress(content.stream);
            glyphs = std::move(content.glyphs);
        } catch (...) {
            error = std::current_exception();
        }
    }
};

namespace {
// What a worker thread runs. Of internal linkage, so that the thread's state type is too: a
// shared library exports the type information of std::thread's states made from ours.
struct WorkerEntry {
    PdfDocument::Workers* workers;
    void operator()() const;
};
} // namespace

// The threads that make pages, in the order given; with one thread the pages are made where
// they are added, and no thread is started. Threads start as pages queue up, so a short
// document starts only the few it needs.
class PdfDocument::Workers final {
public:
    explicit Workers(int threads) : count_(std::max(1, threads)) {}
    ~Workers() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    int count() const { return count_; }

    void submit(const std::shared_ptr<Done>& page) {
        if (count_ == 1) {
            page->make(inline_, inlineContent_);
            page->ready = true;
            return;
        }
        // A thread is woken (or started) only when more pages wait than threads are awake to
        // take them: each wake-up costs the adding thread a system call.
        bool wake = false, start = false;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(page);
            if (queue_.size() > awake_) {
                ++awake_;
                start = awake_ > threads_.size() && threads_.size() < std::size_t(count_);
                wake = !start && awake_ <= threads_.size();
                if (!start && !wake)
                    --awake_;
            }
        }
        if (start)
            threads_.emplace_back(WorkerEntry{this}); // only this thread adds threads
        else if (wake)
            work_.notify_one();
    }
    void wait(Done& page) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return page.ready; });
    }
    bool ready(Done& page) {
        const std::lock_guard lock(mutex_);
        return page.ready;
    }

    void run() {
        PdfDeflate deflate;
        PdfPage::Content content;
        for (;;) {
            std::shared_ptr<Done> page;
            {
                std::unique_lock lock(mutex_);
                while (!stop_ && queue_.empty()) {
                    --awake_;
                    work_.wait(lock); // whoever wakes it counts it awake again
                }
                if (queue_.empty())
                    return;
                page = std::move(queue_.front());
                queue_.pop_front();
            }
            page->make(deflate, content);
            {
                const std::lock_guard lock(mutex_);
                page->ready = true;
            }
            done_.notify_all();
        }
    }

private:
    int count_;
    PdfDeflate inline_;
    PdfPage::Content inlineContent_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::shared_ptr<Done>> queue_;
    std::vector<std::thread> threads_;
    std::size_t awake_ = 0; // threads not waiting for work, or woken for it
    bool stop_ = false;
};

void WorkerEntry::operator()() const { workers->run(); }

PdfDocument::PdfDocument(QIODevice& out, Info info, int threads)
    : out_(out), info_(std::move(info)),
      workers_(std::make_unique<Workers>(threads > 0 ? threads : usableProcessors())) {
    offsets_.assign(4, -1); // catalog, page tree, resources, information: written last
    // A binary comment after the header tells transfer programs that the file is binary.
    write(QByteArrayLiteral("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::threads() const { return workers_->count(); }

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
    auto done = std::make_shared<Done>(std::move(page));
    workers_->submit(done);
    inFlight_.push_back(std::move(done));
    // Write what is ready at the front; wait only when too many pages are held.
    while (!inFlight_.empty() &&
           (inFlight_.size() > PagesPerThread * std::size_t(threads()) || workers_->ready(*inFlight_.front()))) {
        workers_->wait(*inFlight_.front());
        writeDone(*inFlight_.front());
        inFlight_.pop_front();
    }
}

void PdfDocument::writeDone(Done& done) {
    if (done.error)
        std::rethrow_exception(done.error);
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
    done.page = PdfPage(fonts_, done.page.geometry()); // its drawing is written: let it go
}

bool PdfDocument::finish() {
    if (finished_)
        return !failed_;
    finished_ = true;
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
