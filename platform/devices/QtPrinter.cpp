#include "platform/devices/QtPrinter.h"

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/JobThread.h"
#include "platform/core/Processors.h"
#include "platform/core/Twips.h"
#include "platform/devices/CanvasPen.h"
#include "platform/devices/PdfRecordDocument.h"
#include "platform/devices/PrintPalette.h"
#include "platform/files/DescriptorWriter.h"
#include "platform/files/DocumentTitle.h"
#include "platform/files/PdfOutputFile.h"
#include "platform/files/ScratchFiles.h"
#include "platform/printserver/CupsConnection.h"
#include "platform/printserver/CupsQueueStatus.h"

#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryFile>
#include <functional>
#include <optional>
#include <string>

namespace zp {

namespace {

// The resolution across and down the page as it is turned: landscape swaps the paper's axes.
PrinterResolution turned(const PrinterResolution& r, QPageLayout::Orientation orientation) {
    return orientation == QPageLayout::Landscape ? PrinterResolution{r.y, r.x} : r;
}

QMarginsF marginsFor(const PaperSpec& paper, QPageLayout::Orientation orientation) {
    // Landscape turns the page a quarter anticlockwise on the paper: the paper's left edge
    // becomes the top, its bottom edge the left.
    if (orientation == QPageLayout::Landscape)
        return {paper.bottomMm, paper.leftMm, paper.topMm, paper.rightMm};
    return {paper.leftMm, paper.topMm, paper.rightMm, paper.bottomMm};
}

QPageLayout layoutFor(const PaperSpec& paper, QPageLayout::Orientation orientation) {
    const QPageSize size(QSizeF(paper.widthMm, paper.heightMm), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    const QMarginsF m = marginsFor(paper, orientation);
    return QPageLayout(size, orientation, m, QPageLayout::Millimeter, m);
}

// The job was taken; a queue that is stopped or takes no jobs keeps it waiting, silently but
// for this: why it waits, or nothing when it does not.
std::optional<std::string> whyWaiting(CupsConnection& cups, const std::string& queueName) {
    const std::optional<PrinterInfo> queue = CupsQueueStatus::of(cups, queueName);
    if (!queue || (queue->state != PrinterState::Stopped && queue->acceptingJobs))
        return std::nullopt;
    std::string reason = queue->state == PrinterState::Stopped ? "the printer is stopped"
                                                               : "the printer is not accepting jobs";
    if (!queue->stateReason.empty())
        reason += " (" + queue->stateReason + ")";
    return reason;
}

// A print server request of the document, through the context's wait where it has one.
void serverRequest(const PrintJobContext& context, const std::function<void()>& request) {
    if (context.serverWait)
        context.serverWait->wait(request);
    else
        request();
}

bool cancelRequested(const PrintJobContext& context) {
    return context.serverWait && context.serverWait->cancelRequested();
}

// What stopped drawing or making a page, the exception being handled: ours and memory's as they
// are told anywhere (memory is ErrorNumber::OutOfMemory); any other as the job's.
Failure drawingFailure(const std::string& printer) {
    try {
        throw;
    } catch (const std::exception& e) {
        if (dynamic_cast<const Failure*>(&e) || dynamic_cast<const std::bad_alloc*>(&e))
            return failures::ofCurrentException();
        return failures::printJobRefused(printer, e.what());
    } catch (...) {
        return failures::ofCurrentException();
    }
}

} // namespace

namespace {

// What delivering a document left to tell: the file saved, the print server's job id.
struct Delivered {
    QString savedFile;
    int jobId = 0;
};

// Where a finished document goes: the PDF printer's file, a print server queue, or a preview's
// memory. Each opens its own output and takes the ended document its own way.
class PrintDestination {
public:
    virtual ~PrintDestination() = default;
    virtual QIODevice& output() = 0;
    // Whether further copies are pages of the one document (else the job carries them).
    virtual bool copiesInDocument() const { return false; }
    // Why the writer stopped: a write that failed (a full disk) with the file and the system's
    // reason, else what the document could not do.
    virtual Failure stopped(const std::string& printer, std::string_view what) const {
        return failures::printJobRefused(printer, what);
    }
    // Takes the ended document.
    virtual Delivered deliver(const DocumentTitle& title, QPageLayout::Orientation orientation,
                              int copies) = 0;
};

} // namespace

// One open document: its destination and the report's own PDF writer writing into it.
class QtPrinter::Document final {
public:
    Document(const QtPrinter::Setup& setup, const PrintJobContext& context,
             QPageLayout::Orientation orientation, int copies, std::unique_ptr<PrintDestination> destination,
             CanvasPen& pen)
        : title_(context.jobName)
        , orientation_(orientation)
        , copies_(copies)
        , destination_(std::move(destination)) {
        pdf_.emplace(destination_->output(), layoutFor(setup.paper, orientation), title_.metadataTitle());
        if (pdf_->writeFailed())
            throw failures::printJobRefused(setup.name, "the document cannot be started");
        pages_.emplace(*pdf_, pen);
    }

    // Runs a step of the writer: what stops it comes out as the failure it is (see
    // drawingFailure), or, where a write failed, as the destination tells it.
    template <typename Step> void run(const std::string& printer, std::string_view what, Step&& step) {
        try {
            step();
        } catch (...) {
            if (pdf_->writeFailed())
                throw destination_->stopped(printer, what);
            throw drawingFailure(printer);
        }
        if (pdf_->writeFailed())
            throw destination_->stopped(printer, what);
    }

    const DocumentTitle& title() const { return title_; }
    PdfRecordDocument& pdf() { return *pdf_; }
    PdfRecordDocument::Pages& pages() { return *pages_; } // with the printer's own pen
    QPageLayout::Orientation orientation() const { return orientation_; }
    int copies() const { return copies_; }
    PrintDestination& destination() { return *destination_; }

private:
    DocumentTitle title_;
    QPageLayout::Orientation orientation_;
    int copies_;
    std::unique_ptr<PrintDestination> destination_;
    std::optional<PdfRecordDocument> pdf_; // ends before its output goes
    std::optional<PdfRecordDocument::Pages> pages_;
};

struct QtPrinter::State {
    const PrintJobContext& context;
    Setup setup;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
    CanvasPen pen{[this] { return dpi(); }};
    std::unique_ptr<Document> document;
    QString lastSaved;
    int lastJob = 0;
    QString placedUncovered; // of pages drawn apart, since last taken

    State(const PrintJobContext& c, Setup s)
        : context(c)
        , setup(std::move(s)) {}
    PrinterResolution dpi() const { return turned(setup.resolution, orientation); }
};

// A page made by a page worker: its PDF page and the characters no font had.
class QtPrinter::MadePage final : public ParallelPages::MadePage {
public:
    MadePage(PdfPage p, QString u)
        : page(std::move(p))
        , uncovered(std::move(u)) {}
    PdfPage page;
    QString uncovered;
};

// Makes pages of the open document apart, on a thread of its own: a pen of its own (its own text
// shaper, at the document's resolution) and pages of the document of its own.
class QtPrinter::PageWorker final : public ParallelPages::Worker {
public:
    PageWorker(PrinterResolution dpi, PdfRecordDocument& pdf, std::string printer)
        : dpi_(dpi)
        , pages_(pdf, pen_)
        , printer_(std::move(printer)) {}

    float textWidth(std::string_view text, const TextFont& font) override {
        return pen_.textWidth(text, font);
    }
    float textHeight(std::string_view, const TextFont& font) override { return pen_.textHeight(font); }
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) override {
        return pen_.widthShrinkBound(text, ending, font);
    }
    std::uint64_t keepShaped(std::string_view text, const TextFont& font) override {
        return pen_.keepShaped(text, font);
    }
    std::unique_ptr<ParallelPages::MadePage> make(const PageRecord& record) override {
        try {
            PdfPage page = pages_.make(record);
            return std::make_unique<QtPrinter::MadePage>(std::move(page),
                                                         pen_.shaper().takeUncoveredCharacters());
        } catch (...) {
            throw drawingFailure(printer_);
        }
    }

private:
    PrinterResolution dpi_;
    CanvasPen pen_{[this] { return dpi_; }};
    PdfRecordDocument::Pages pages_; // draws with pen_
    std::string printer_;
};

// The printer's pages made on other threads too: workers on the open document, pages added in
// order to it and the characters they lacked kept.
class QtPrinter::Parallel final : public ParallelPages {
public:
    explicit Parallel(QtPrinter& printer)
        : printer_(printer) {}
    // A thread first sets up fonts of its own (faces, tables of advances: some milliseconds);
    // with fewer pages than this each, the document is drawn sooner on fewer threads. And no
    // more than the address space holds: each thread's worker is made before any starts.
    static constexpr std::int32_t PagesPerThreadAtLeast = 48;
    int threads(std::int32_t pages) override {
        const int wanted = std::min(usableProcessors(), int(pages / PagesPerThreadAtLeast));
        return JobThread::startable(wanted);
    }
    std::unique_ptr<Worker> worker() override {
        Document& doc = printer_.document();
        return std::make_unique<PageWorker>(printer_.s_->dpi(), doc.pdf(), printer_.s_->setup.name);
    }
    void place(std::unique_ptr<ParallelPages::MadePage> page) override {
        auto* made = dynamic_cast<QtPrinter::MadePage*>(page.get());
        if (!made || !printer_.s_->document)
            throw failures::invalidArgument("a page made apart was placed on a printer that did not make it");
        Document& doc = *printer_.s_->document;
        doc.run(printer_.s_->setup.name, "a new page cannot be started",
                [&] { doc.pdf().add(std::move(made->page)); });
        TextShaper::addCharacters(printer_.s_->placedUncovered, made->uncovered);
    }

private:
    QtPrinter& printer_;
};

namespace {

// The PDF printer: saves each document into the PDF folder under a name made from the job name,
// or as the one file the context names. Further copies are pages of the same file.
class PdfFileDestination final : public PrintDestination {
public:
    explicit PdfFileDestination(const PrintJobContext& context)
        : context_(context)
        , pdf_(context.pdfFile.isEmpty() ? context.pdfFolder : QFileInfo(context.pdfFile).absolutePath()) {}

    QIODevice& output() override { return pdf_.device(); }
    bool copiesInDocument() const override { return true; }

    Failure stopped(const std::string& printer, std::string_view what) const override {
        if (pdf_.writeFailed())
            return pdf_.writeFailure(context_.pdfFile.isEmpty()
                                         ? DocumentTitle(context_.jobName).fileBaseName() +
                                               QStringLiteral(".pdf")
                                         : QFileInfo(context_.pdfFile).fileName());
        return failures::printJobRefused(printer, what);
    }

    Delivered deliver(const DocumentTitle& title, QPageLayout::Orientation, int) override {
        Delivered d;
        d.savedFile = context_.pdfFile.isEmpty()
                          ? pdf_.commit(title.fileBaseName())
                          : pdf_.commitAs(QFileInfo(context_.pdfFile).fileName(), context_.pdfFileExisting);
        if (context_.notifier)
            context_.notifier->documentSaved(d.savedFile.toStdString());
        return d;
    }

private:
    const PrintJobContext& context_;
    PdfOutputFile pdf_;
};

// A print server queue: the document is spooled to a temporary file and sent as one job, with
// copies, orientation and media as job options.
class CupsQueueDestination final : public PrintDestination {
public:
    CupsQueueDestination(const PrintJobContext& context, const QtPrinter::Setup& setup)
        : context_(context)
        , setup_(setup) {
        spool_.setFileTemplate(ScratchFiles::temporaryTemplate("pdf"));
        if (!spool_.open())
            throw failures::fileNotWritable(spool_.fileTemplate().toStdString(),
                                            spool_.errorString().toStdString());
        ScratchFiles::hold(int(spool_.handle()));
        // Written through a writer that keeps the system's reason, which QFile loses when a full
        // disk takes only part of a write.
        writer_.emplace(int(spool_.handle()));
    }

    QIODevice& output() override { return *writer_; }

    Failure stopped(const std::string& printer, std::string_view what) const override {
        if (writer_->failure() != 0)
            return spoolNotWritable();
        return failures::printJobRefused(printer, what);
    }

    Delivered deliver(const DocumentTitle& title, QPageLayout::Orientation orientation, int copies) override {
        if (!writer_->flush())
            throw spoolNotWritable();
        CupsConnection::JobOptions options;
        options.copies = copies;
        options.landscape = orientation == QPageLayout::Landscape;
        options.media = setup_.paper.mediaName;
        Delivered d;
        std::optional<std::string> waiting;
        const std::string spool = QFile::encodeName(spool_.fileName()).toStdString();
        serverRequest(context_, [&] {
            CupsConnection cups; // connecting is a request too
            d.jobId = cups.submitPdf(setup_.name, title.jobName(), spool, options);
            if (context_.notifier)
                waiting = whyWaiting(cups, setup_.name);
        });
        if (cancelRequested(context_))
            cancelTaken(title.jobName(), d.jobId);
        if (waiting)
            context_.notifier->jobWaiting(setup_.name, title.jobName(), *waiting);
        return d;
    }

    // A queue that went away (or stopped taking jobs) since it was chosen fails before anything
    // is drawn, as does a report cancelled while the queue was asked.
    static void checkQueue(const PrintJobContext& context, const std::string& name) {
        serverRequest(context, [&] { checkQueue(name); });
        if (cancelRequested(context))
            throw failures::printJobRefused(name, "the report was cancelled");
    }

private:
    // The server took the job of a report cancelled meanwhile: it is cancelled there.
    [[noreturn]] void cancelTaken(const std::string& jobName, int jobId) const {
        int cancelled = 0;
        serverRequest(context_, [&] {
            CupsConnection cups(CupsConnection::CancelTimeouts);
            // Jobs of this name newer than the one before it: this job alone.
            cancelled = cups.cancelJobsAfter(setup_.name, jobName, jobId - 1);
        });
        if (cancelled == 0)
            throw failures::printJobUncertain(setup_.name, jobId, "the report was cancelled",
                                              "the print server did not confirm the cancel");
        throw failures::printJobCancelled(setup_.name, jobId, "the report was cancelled");
    }

    static void checkQueue(const std::string& name) {
        CupsConnection cups;
        CupsConnection::Queue queue;
        std::string reason;
        switch (cups.queue(name, queue, reason)) {
        case CupsConnection::Lookup::NotFound:
            throw failures::printerNotAvailable(name);
        case CupsConnection::Lookup::ServerError:
            throw failures::printJobRefused(name, reason);
        case CupsConnection::Lookup::Found:
            if (!queue.acceptingJobs)
                throw failures::printJobRefused(name, queue.stateMessage.empty()
                                                          ? "the printer is not accepting jobs"
                                                          : "the printer is not accepting jobs (" +
                                                                queue.stateMessage + ")");
            break;
        }
    }

    Failure spoolNotWritable() const {
        return failures::fileNotWritable(spool_.fileName().toStdString(),
                                         writer_->errorString().toStdString());
    }

    const PrintJobContext& context_;
    QtPrinter::Setup setup_;
    QTemporaryFile spool_;
    std::optional<DescriptorWriter> writer_; // over spool_'s descriptor, so after it
};

} // namespace

QtPrinter::QtPrinter(const PrintJobContext& context, Setup setup)
    : s_(std::make_unique<State>(context, std::move(setup))) {}

QtPrinter::~QtPrinter() = default;

void QtPrinter::reset(Setup setup) {
    const QString lastSaved = s_->lastSaved;
    const int lastJob = s_->lastJob;
    s_->document.reset();
    s_ = std::make_unique<State>(s_->context, std::move(setup));
    s_->lastSaved = lastSaved;
    s_->lastJob = lastJob;
}

void QtPrinter::setPaper(const PaperSpec& paper) {
    PaperSpec& mine = s_->setup.paper;
    mine.mediaName = paper.mediaName;
    mine.widthMm = paper.widthMm;
    mine.heightMm = paper.heightMm;
}

bool QtPrinter::hasDocument() const {
    return s_->document != nullptr;
}
QString QtPrinter::lastSavedFile() const {
    return s_->lastSaved;
}
int QtPrinter::lastJobId() const {
    return s_->lastJob;
}

std::string QtPrinter::deviceName() {
    return s_->setup.name;
}

void QtPrinter::setOrientation(std::int16_t orientation) {
    s_->orientation = CanvasPen::pageOrientation(orientation);
}

void QtPrinter::setCopies(std::int16_t copies) {
    CanvasPen::checkCopies(copies);
    s_->copies = copies;
}

PageGeometry QtPrinter::pageGeometry() {
    const PaperSpec& p = s_->setup.paper;
    const bool landscape = s_->orientation == QPageLayout::Landscape;
    const QMarginsF m = marginsFor(p, s_->orientation);
    PageGeometry g;
    g.paperWidth = checked::toInt32((landscape ? p.heightMm : p.widthMm) / MmPerInch * TwipsPerInch);
    g.paperHeight = checked::toInt32((landscape ? p.widthMm : p.heightMm) / MmPerInch * TwipsPerInch);
    // The unprintable margins in the device's whole pixels, as its driver counts them.
    g.offsetX = s_->pen.pixelsToTwipsX(checked::toInt32(m.left() / MmPerInch * s_->dpi().x));
    g.offsetY = s_->pen.pixelsToTwipsY(checked::toInt32(m.top() / MmPerInch * s_->dpi().y));
    g.pixelX = s_->pen.pixelX();
    g.pixelY = s_->pen.pixelY();
    return g;
}

float QtPrinter::textWidth(std::string_view text, const TextFont& font) {
    return s_->pen.textWidth(text, font);
}
float QtPrinter::textHeight(std::string_view, const TextFont& font) {
    return s_->pen.textHeight(font);
}
float QtPrinter::widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) {
    return s_->pen.widthShrinkBound(text, ending, font);
}

std::uint64_t QtPrinter::keepShaped(std::string_view text, const TextFont& font) {
    return s_->pen.keepShaped(text, font);
}

QtPrinter::Document& QtPrinter::document() {
    if (s_->document)
        return *s_->document;
    const PrintJobContext& context = s_->context;
    std::unique_ptr<PrintDestination> destination;
    if (s_->setup.kind == Kind::CupsQueue) {
        CupsQueueDestination::checkQueue(context, s_->setup.name);
        destination = std::make_unique<CupsQueueDestination>(context, s_->setup);
    } else {
        destination = std::make_unique<PdfFileDestination>(context);
    }
    s_->document = std::make_unique<Document>(s_->setup, context, s_->orientation, s_->copies,
                                              std::move(destination), s_->pen);
    return *s_->document;
}

void QtPrinter::render(const PageRecord& page) {
    if (!s_->document)
        CanvasPen::check(page);
    Document& doc = document();
    doc.run(s_->setup.name, "a new page cannot be started", [&] { doc.pdf().add(doc.pages().make(page)); });
}

ParallelPages* QtPrinter::parallelPages() {
    if (!parallel_)
        parallel_ = std::make_unique<Parallel>(*this);
    return parallel_.get();
}

void QtPrinter::finish() {
    if (!s_->document)
        return;
    // Whatever happens below, this document is finished: the next output starts a new one.
    const std::unique_ptr<Document> doc = std::move(s_->document);
    const std::string name = s_->setup.name;
    doc->run(name, "the document cannot be completed",
             [&] { doc->pdf().finish(doc->destination().copiesInDocument() ? doc->copies() : 1); });
    const Delivered delivered = doc->destination().deliver(doc->title(), doc->orientation(), doc->copies());
    if (!delivered.savedFile.isEmpty())
        s_->lastSaved = delivered.savedFile;
    if (delivered.jobId != 0)
        s_->lastJob = delivered.jobId;
}

void QtPrinter::abandon() {
    s_->document.reset();
}

QString QtPrinter::takeUncoveredCharacters() {
    QString characters = s_->pen.shaper().takeUncoveredCharacters();
    TextShaper::addCharacters(characters, s_->placedUncovered);
    s_->placedUncovered.clear();
    return characters;
}

} // namespace zp
