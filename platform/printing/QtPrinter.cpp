#include "platform/printing/QtPrinter.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryFile>

#include <optional>

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"
#include "platform/printing/CanvasPen.h"
#include "platform/printing/CupsConnection.h"
#include "platform/printing/CupsQueueStatus.h"
#include "platform/printing/DocumentTitle.h"
#include "platform/printing/PdfCanvas.h"
#include "platform/printing/PdfOutputFile.h"
#include "platform/printing/ScratchFiles.h"

namespace zp {

namespace {

constexpr double CanvasDpi = QtPrinter::CanvasDotsPerInch;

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

// The drawing operations of one document, spooled to a temporary file so the PDF printer can
// draw the document again for each further copy without holding it in memory.
class Journal final {
public:
    enum class Op : quint8 { Text, Fill, Outline, Page };

    Journal() {
        file_.setFileTemplate(ScratchFiles::temporaryTemplate("ops"));
        if (!file_.open())
            throw failures::fileNotWritable(file_.fileTemplate().toStdString(), file_.errorString().toStdString());
        ScratchFiles::hold(int(file_.handle()));
        out_.setDevice(&file_);
    }
    void text(const FontState& f, const QPointF& at, std::string_view utf8) {
        out_ << quint8(Op::Text) << f.size << f.bold << f.underline << at
             << QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size()));
    }
    void box(Op op, const QRectF& r, const QColor& c) { out_ << quint8(op) << r << c.rgb(); }
    void page() { out_ << quint8(Op::Page); }

    template <typename Visit>
    void replay(Visit&& visit) {
        // Flushed before anything else is asked: the flush is what tells the system's reason
        // ("No space left on device") for data the stream could not write.
        const bool flushed = file_.flush();
        if (!flushed || out_.status() != QDataStream::Ok || !file_.seek(0))
            throw failures::fileNotWritable(file_.fileName().toStdString(), file_.errorString().toStdString());
        QDataStream in(&file_);
        const qint64 end = file_.size();
        while (file_.pos() < end && in.status() == QDataStream::Ok) {
            quint8 op = 0;
            in >> op;
            FontState f;
            QPointF at;
            QRectF r;
            QRgb rgb = 0;
            QByteArray text;
            switch (Op(op)) {
            case Op::Text:
                in >> f.size >> f.bold >> f.underline >> at >> text;
                visit(Op::Text, f, at, r, QColor(), std::string_view(text.constData(), std::size_t(text.size())));
                break;
            case Op::Fill:
            case Op::Outline:
                in >> r >> rgb;
                visit(Op(op), f, at, r, QColor(rgb), std::string_view());
                break;
            case Op::Page:
                visit(Op::Page, f, at, r, QColor(), std::string_view());
                break;
            }
        }
        file_.seek(end);
    }

private:
    QTemporaryFile file_;
    QDataStream out_;
};

// The job was taken; a queue that is stopped or takes no jobs keeps it waiting, silently but
// for this.
void notifyIfWaiting(Notifier& notifier, CupsConnection& cups, const std::string& queueName,
                     const std::string& jobName) {
    const std::optional<PrinterInfo> queue = CupsQueueStatus::of(cups, queueName);
    if (!queue || (queue->state != PrinterState::Stopped && queue->acceptingJobs))
        return;
    std::string reason = queue->state == PrinterState::Stopped ? "the printer is stopped"
                                                               : "the printer is not accepting jobs";
    if (!queue->stateReason.empty())
        reason += " (" + queue->stateReason + ")";
    notifier.jobWaiting(queueName, jobName, reason);
}

} // namespace

// One open document: its output, the canvas drawing into it, and what its end needs.
class QtPrinter::Document final {
public:
    Document(const QtPrinter::Setup& setup, const PrintJobContext& context, QPageLayout::Orientation orientation,
             int copies)
        : title_(context.jobName), orientation_(orientation), copies_(copies) {
        QIODevice* out = nullptr;
        if (context.previewOutput != nullptr) {
            out = context.previewOutput;
            previewing_ = true;
        } else if (setup.kind == Kind::PdfFile) {
            pdf_.emplace(context.pdfFile.isEmpty() ? context.pdfFolder : QFileInfo(context.pdfFile).absolutePath());
            out = &pdf_->device();
            if (copies > 1)
                journal_.emplace();
        } else {
            spool_.setFileTemplate(ScratchFiles::temporaryTemplate("pdf"));
            if (!spool_.open())
                throw failures::fileNotWritable(spool_.fileTemplate().toStdString(), spool_.errorString().toStdString());
            ScratchFiles::hold(int(spool_.handle()));
            out = &spool_;
        }
        const PrinterResolution dpi = turned(setup.resolution, orientation);
        canvas_.emplace(*out, layoutFor(setup.paper, orientation), CanvasDotsPerInch,
                        QSizeF(CanvasDpi / dpi.x, CanvasDpi / dpi.y), title_.metadataTitle());
        if (!canvas_->isActive())
            throw failures::printJobRefused(setup.name, "the document cannot be started");
    }

    const DocumentTitle& title() const { return title_; }

    // Why the canvas stopped: a write that failed (a full disk) with the file and the system's
    // reason, else what the canvas could not do.
    Failure stopped(const std::string& printer, const PrintJobContext& context, std::string_view what) const {
        if (pdf_ && pdf_->writeFailed())
            return pdf_->writeFailure(context.pdfFile.isEmpty() ? title_.fileBaseName() + QStringLiteral(".pdf")
                                                                : QFileInfo(context.pdfFile).fileName());
        if (!pdf_ && spool_.error() != QFileDevice::NoError)
            return failures::fileNotWritable(spool_.fileName().toStdString(), spool_.errorString().toStdString());
        return failures::printJobRefused(printer, what);
    }

    PdfCanvas& canvas() { return *canvas_; }
    std::optional<Journal>& journal() { return journal_; }
    QPageLayout::Orientation orientation() const { return orientation_; }
    int copies() const { return copies_; }
    bool previewing() const { return previewing_; }
    std::optional<PdfOutputFile>& pdf() { return pdf_; }
    QTemporaryFile& spool() { return spool_; }

private:
    DocumentTitle title_;
    QPageLayout::Orientation orientation_;
    int copies_;
    bool previewing_ = false;
    std::optional<PdfOutputFile> pdf_;
    QTemporaryFile spool_;
    std::optional<Journal> journal_;
    std::optional<PdfCanvas> canvas_; // last: ends before its output goes
};

struct QtPrinter::State {
    const PrintJobContext& context;
    Setup setup;
    std::int32_t hdc = 0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
    CanvasPen pen{[this] { return dpi(); }};
    std::unique_ptr<Document> document;
    QString lastSaved;
    int lastJob = 0;

    State(const PrintJobContext& c, Setup s, std::int32_t h) : context(c), setup(std::move(s)), hdc(h) {}
    PrinterResolution dpi() const { return turned(setup.resolution, orientation); }
};

QtPrinter::QtPrinter(const PrintJobContext& context, Setup setup, std::int32_t hdc)
    : s_(std::make_unique<State>(context, std::move(setup), hdc)) {}

QtPrinter::~QtPrinter() = default;

void QtPrinter::reset(Setup setup, std::int32_t hdc) {
    const QString lastSaved = s_->lastSaved;
    const int lastJob = s_->lastJob;
    s_->document.reset();
    s_ = std::make_unique<State>(s_->context, std::move(setup), hdc);
    s_->lastSaved = lastSaved;
    s_->lastJob = lastJob;
}

bool QtPrinter::hasDocument() const { return s_->document != nullptr; }
QString QtPrinter::lastSavedFile() const { return s_->lastSaved; }
int QtPrinter::lastJobId() const { return s_->lastJob; }

std::string QtPrinter::deviceName() { return s_->setup.name; }

void QtPrinter::setOrientation(std::int16_t orientation) {
    s_->orientation = CanvasPen::pageOrientation(orientation);
}

void QtPrinter::setCopies(std::int16_t copies) {
    CanvasPen::checkCopies(copies);
    s_->copies = copies;
}

void QtPrinter::setScaleMode(ScaleMode mode) { s_->pen.setScaleMode(mode); }

std::int32_t QtPrinter::hDC() { return s_->hdc; }

float QtPrinter::scaleX(float value, ScaleMode from, ScaleMode to) { return s_->pen.scaleX(value, from, to); }
float QtPrinter::scaleY(float value, ScaleMode from, ScaleMode to) { return s_->pen.scaleY(value, from, to); }

std::int32_t QtPrinter::width() {
    const PaperSpec& p = s_->setup.paper;
    const double mm = s_->orientation == QPageLayout::Landscape ? p.heightMm : p.widthMm;
    return checked::toInt32(mm / MmPerInch * TwipsPerInch);
}

std::int32_t QtPrinter::height() {
    const PaperSpec& p = s_->setup.paper;
    const double mm = s_->orientation == QPageLayout::Landscape ? p.widthMm : p.heightMm;
    return checked::toInt32(mm / MmPerInch * TwipsPerInch);
}

std::int32_t QtPrinter::physicalOffset(std::int32_t index) {
    const QMarginsF m = marginsFor(s_->setup.paper, s_->orientation);
    if (index == PHYSICALOFFSETX)
        return checked::toInt32(m.left() / MmPerInch * s_->dpi().x);
    if (index == PHYSICALOFFSETY)
        return checked::toInt32(m.top() / MmPerInch * s_->dpi().y);
    throw failures::invalidArgument("GetDeviceCaps capability index " + std::to_string(index) +
                                    " is not supported");
}

float QtPrinter::fontSize() { return s_->pen.font().size; }
void QtPrinter::setFontSize(float points) { s_->pen.setFontSize(points); }
void QtPrinter::setFontBold(bool bold) { s_->pen.setFontBold(bold); }
void QtPrinter::setFontUnderline(bool underline) { s_->pen.setFontUnderline(underline); }
bool QtPrinter::fontBold() { return s_->pen.font().bold; }
bool QtPrinter::fontUnderline() { return s_->pen.font().underline; }
void QtPrinter::setCurrentX(float x) { s_->pen.setCurrentX(x); }
void QtPrinter::setCurrentY(float y) { s_->pen.setCurrentY(y); }
float QtPrinter::currentY() { return s_->pen.currentY(); }
float QtPrinter::textWidth(std::string_view text) { return s_->pen.textWidth(text); }
float QtPrinter::widthShrinkBound(std::string_view text, std::string_view ending) {
    return s_->pen.widthShrinkBound(text, ending);
}
float QtPrinter::textHeight(std::string_view text) { return s_->pen.textHeight(text); }

QtPrinter::Document& QtPrinter::document() {
    if (s_->document)
        return *s_->document;
    if (s_->setup.kind == Kind::CupsQueue && s_->context.previewOutput == nullptr) {
        // A queue that went away (or stopped taking jobs) since it was chosen fails here,
        // before anything is drawn.
        CupsConnection cups;
        CupsConnection::Queue queue;
        std::string reason;
        switch (cups.queue(s_->setup.name, queue, reason)) {
        case CupsConnection::Lookup::NotFound:
            throw failures::printerNotAvailable(s_->setup.name);
        case CupsConnection::Lookup::ServerError:
            throw failures::printJobRefused(s_->setup.name, reason);
        case CupsConnection::Lookup::Found:
            if (!queue.acceptingJobs)
                throw failures::printJobRefused(s_->setup.name, queue.stateMessage.empty()
                                                                    ? "the printer is not accepting jobs"
                                                                    : "the printer is not accepting jobs (" +
                                                                          queue.stateMessage + ")");
            break;
        }
    }
    // A preview shows the pages of one copy; further copies are the same pages again.
    const int copies = s_->context.previewOutput != nullptr ? 1 : s_->copies;
    s_->document = std::make_unique<Document>(s_->setup, s_->context, s_->orientation, copies);
    return *s_->document;
}

void QtPrinter::print(std::string_view text) {
    Document& doc = document();
    const FontState font = s_->pen.font();
    const QPointF at = s_->pen.print(doc.canvas(), text);
    if (doc.journal())
        doc.journal()->text(font, at, text);
}

void QtPrinter::setDrawMode(std::int16_t mode) { CanvasPen::checkDrawMode(mode); }
float QtPrinter::twipsPerPixelX() { return s_->pen.twipsPerPixelX(); }
float QtPrinter::twipsPerPixelY() { return s_->pen.twipsPerPixelY(); }

void QtPrinter::line(LineStyle style, float x1, float y1, float x2, float y2, Colour colour) {
    const CanvasPen::Box box = s_->pen.box(style, x1, y1, x2, y2, colour);
    Document& doc = document();
    const QRectF drawn = s_->pen.draw(doc.canvas(), box);
    if (doc.journal())
        doc.journal()->box(box.filled ? Journal::Op::Fill : Journal::Op::Outline, drawn, box.colour);
}

void QtPrinter::newPage() {
    Document& doc = document();
    if (!doc.canvas().newPage())
        throw doc.stopped(s_->setup.name, s_->context, "a new page cannot be started");
    if (doc.journal())
        doc.journal()->page();
    s_->pen.home();
}

void QtPrinter::endDoc() {
    if (!s_->document)
        return;
    // Whatever happens below, this document is finished: the next output starts a new one.
    const std::unique_ptr<Document> doc = std::move(s_->document);
    s_->pen.home();
    const std::string name = s_->setup.name;
    if (doc->journal()) {
        for (int copy = 2; copy <= doc->copies(); ++copy) {
            if (!doc->canvas().newPage())
                throw doc->stopped(name, s_->context, "a new page cannot be started");
            doc->journal()->replay([&](Journal::Op op, const FontState& f, const QPointF& at, const QRectF& r,
                                       const QColor& c, std::string_view text) {
                switch (op) {
                case Journal::Op::Text:
                    doc->canvas().text(at, s_->pen.shaper().shape(f, text));
                    break;
                case Journal::Op::Fill:
                    doc->canvas().fill(r, c);
                    break;
                case Journal::Op::Outline:
                    doc->canvas().outline(r, c);
                    break;
                case Journal::Op::Page:
                    if (!doc->canvas().newPage())
                        throw doc->stopped(name, s_->context, "a new page cannot be started");
                    break;
                }
            });
        }
    }
    if (!doc->canvas().finish())
        throw doc->stopped(name, s_->context, "the document cannot be completed");
    if (doc->previewing())
        return;
    if (doc->pdf()) {
        s_->lastSaved = s_->context.pdfFile.isEmpty()
                            ? doc->pdf()->commit(doc->title().fileBaseName())
                            : doc->pdf()->commitAs(QFileInfo(s_->context.pdfFile).fileName(),
                                                   s_->context.pdfFileExisting);
        if (s_->context.notifier)
            s_->context.notifier->documentSaved(s_->lastSaved.toStdString());
        return;
    }
    QTemporaryFile& spool = doc->spool();
    if (!spool.flush() || spool.error() != QFileDevice::NoError)
        throw failures::fileNotWritable(spool.fileName().toStdString(), spool.errorString().toStdString());
    CupsConnection cups;
    CupsConnection::JobOptions options;
    options.copies = doc->copies();
    options.landscape = doc->orientation() == QPageLayout::Landscape;
    options.media = s_->setup.paper.mediaName;
    s_->lastJob = cups.submitPdf(name, doc->title().jobName(), QFile::encodeName(spool.fileName()).toStdString(), options);
    if (s_->context.notifier)
        notifyIfWaiting(*s_->context.notifier, cups, name, doc->title().jobName());
}

void QtPrinter::abandonDoc() {
    s_->document.reset();
    s_->pen.home();
}

QString QtPrinter::takeUncoveredCharacters() { return s_->pen.shaper().takeUncoveredCharacters(); }

} // namespace zp
