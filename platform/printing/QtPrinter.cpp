#include "platform/printing/QtPrinter.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"
#include "platform/printing/CupsConnection.h"
#include "platform/printing/CupsQueueStatus.h"
#include "platform/printing/DocumentTitle.h"
#include "platform/printing/PdfCanvas.h"
#include "platform/printing/PdfOutputFile.h"
#include "platform/printing/PrintPalette.h"

namespace zp {

namespace {

constexpr double MmPerInch = 25.4;
constexpr double CanvasDpi = QtPrinter::CanvasDotsPerInch;
constexpr float DefaultFontSize = 10.0f;
constexpr float MaxFontSize = 2048.0f;
constexpr int MaxCopies = 9999;

// Units of a scale mode in one inch, for a device of the given resolution.
double unitsPerInch(ScaleMode mode, double dotsPerInch) {
    return mode == ScaleMode::Twips ? TwipsPerInch : dotsPerInch;
}

// The resolution across and down the page as it is turned: landscape swaps the paper's axes.
PrinterResolution turned(const PrinterResolution& r, QPageLayout::Orientation orientation) {
    return orientation == QPageLayout::Landscape ? PrinterResolution{r.y, r.x} : r;
}

void checkScaleMode(ScaleMode mode) {
    if (mode != ScaleMode::Twips && mode != ScaleMode::Pixels)
        throw failures::invalidPropertyValue("ScaleMode", std::to_string(static_cast<int>(mode)));
}

float convert(float value, ScaleMode from, ScaleMode to, double dotsPerInch) {
    checkScaleMode(from);
    checkScaleMode(to);
    return static_cast<float>(double(value) * unitsPerInch(to, dotsPerInch) / unitsPerInch(from, dotsPerInch));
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
        file_.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("zorvaneprint-XXXXXX.ops")));
        if (!file_.open())
            throw failures::fileNotWritable(file_.fileTemplate().toStdString(), file_.errorString().toStdString());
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
        if (out_.status() != QDataStream::Ok || !file_.flush() || !file_.seek(0))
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
        if (setup.kind == Kind::PdfFile) {
            pdf_.emplace(context.pdfFile.isEmpty() ? context.pdfFolder : QFileInfo(context.pdfFile).absolutePath());
            out = &pdf_->device();
            if (copies > 1)
                journal_.emplace();
        } else {
            spool_.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("zorvaneprint-XXXXXX.pdf")));
            if (!spool_.open())
                throw failures::fileNotWritable(spool_.fileTemplate().toStdString(), spool_.errorString().toStdString());
            out = &spool_;
        }
        const PrinterResolution dpi = turned(setup.resolution, orientation);
        canvas_.emplace(*out, layoutFor(setup.paper, orientation), CanvasDotsPerInch,
                        QSizeF(CanvasDpi / dpi.x, CanvasDpi / dpi.y), title_.metadataTitle());
        if (!canvas_->isActive())
            throw failures::printJobRefused(setup.name, "the document cannot be started");
    }

    const DocumentTitle& title() const { return title_; }
    PdfCanvas& canvas() { return *canvas_; }
    std::optional<Journal>& journal() { return journal_; }
    QPageLayout::Orientation orientation() const { return orientation_; }
    int copies() const { return copies_; }
    std::optional<PdfOutputFile>& pdf() { return pdf_; }
    QTemporaryFile& spool() { return spool_; }

private:
    DocumentTitle title_;
    QPageLayout::Orientation orientation_;
    int copies_;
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
    ScaleMode scaleMode = ScaleMode::Twips;
    FontState font;
    float currentX = 0, currentY = 0;
    TextShaper shaper{CanvasDotsPerInch};
    std::unique_ptr<Document> document;
    QString lastSaved;
    int lastJob = 0;

    State(const PrintJobContext& c, Setup s, std::int32_t h) : context(c), setup(std::move(s)), hdc(h) {
        font.size = DefaultFontSize;
    }
    PrinterResolution dpi() const { return turned(setup.resolution, orientation); }
    // Units of the scale mode in one canvas pixel, across and down.
    double unitsPerCanvasX() const { return unitsPerInch(scaleMode, dpi().x) / CanvasDpi; }
    double unitsPerCanvasY() const { return unitsPerInch(scaleMode, dpi().y) / CanvasDpi; }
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
    if (orientation != OrientationPortrait && orientation != OrientationLandscape)
        throw failures::invalidPropertyValue("Orientation", std::to_string(orientation));
    s_->orientation = orientation == OrientationLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void QtPrinter::setCopies(std::int16_t copies) {
    if (copies < 1 || copies > MaxCopies)
        throw failures::invalidPropertyValue("Copies", std::to_string(copies));
    s_->copies = copies;
}

void QtPrinter::setScaleMode(ScaleMode mode) {
    checkScaleMode(mode);
    s_->scaleMode = mode;
}

std::int32_t QtPrinter::hDC() { return s_->hdc; }

float QtPrinter::scaleX(float value, ScaleMode from, ScaleMode to) { return convert(value, from, to, s_->dpi().x); }
float QtPrinter::scaleY(float value, ScaleMode from, ScaleMode to) { return convert(value, from, to, s_->dpi().y); }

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

float QtPrinter::fontSize() { return s_->font.size; }

void QtPrinter::setFontSize(float points) {
    if (!(points > 0.0f) || points > MaxFontSize)
        throw failures::invalidPropertyValue("Font.Size", std::to_string(points));
    s_->font.size = points;
}

void QtPrinter::setFontBold(bool bold) { s_->font.bold = bold; }
void QtPrinter::setFontUnderline(bool underline) { s_->font.underline = underline; }
void QtPrinter::setCurrentX(float x) { s_->currentX = x; }
void QtPrinter::setCurrentY(float y) { s_->currentY = y; }
float QtPrinter::currentY() { return s_->currentY; }

float QtPrinter::textWidth(std::string_view text) {
    return static_cast<float>(s_->shaper.shape(s_->font, text).widthPx * s_->unitsPerCanvasX());
}

// Texts laid out straight from the face are checked; shaped ones (joining scripts, marks,
// fallback fonts) can narrow as they grow, but shaping only changes the forms of the last few
// letters before the cut, which three line heights cover with room to spare.
float QtPrinter::widthShrinkBound(std::string_view text, std::string_view ending) {
    if (s_->shaper.prefixesNeverNarrow(s_->font, text, ending))
        return 0.0f;
    return 3.0f * textHeight(text);
}

float QtPrinter::textHeight(std::string_view) {
    return static_cast<float>(s_->shaper.lineHeightPx(s_->font) * s_->unitsPerCanvasY());
}

QtPrinter::Document& QtPrinter::document() {
    if (s_->document)
        return *s_->document;
    if (s_->setup.kind == Kind::CupsQueue) {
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
    s_->document = std::make_unique<Document>(s_->setup, s_->context, s_->orientation, s_->copies);
    return *s_->document;
}

void QtPrinter::print(std::string_view text) {
    Document& doc = document();
    const TextShaper::Shaped& shaped = s_->shaper.shape(s_->font, text);
    const QPointF at(double(s_->currentX) / s_->unitsPerCanvasX(),
                     double(s_->currentY) / s_->unitsPerCanvasY());
    doc.canvas().glyphs(at, shaped.runs);
    if (doc.journal())
        doc.journal()->text(s_->font, at, text);
    s_->currentX = 0;
    s_->currentY =
        static_cast<float>(double(s_->currentY) + s_->shaper.lineHeightPx(s_->font) * s_->unitsPerCanvasY());
}

void QtPrinter::setDrawMode(std::int16_t mode) {
    // PDF has no raster operations; the copy pen is the one mode a document can show.
    if (mode != DrawModeCopyPen)
        throw failures::invalidPropertyValue("DrawMode", std::to_string(mode));
}

float QtPrinter::twipsPerPixelX() {
    return static_cast<float>(TwipsPerInch / s_->dpi().x);
}
float QtPrinter::twipsPerPixelY() {
    return static_cast<float>(TwipsPerInch / s_->dpi().y);
}

void QtPrinter::line(LineStyle style, float x1, float y1, float x2, float y2, Colour colour) {
    if (style != LineStyle::BoxFilled && style != LineStyle::BoxOutline)
        throw failures::invalidPropertyValue("Line flags", std::to_string(static_cast<int>(style)));
    const QColor c = PrintPalette::colour(colour);
    Document& doc = document();
    const double ux = s_->unitsPerCanvasX(), uy = s_->unitsPerCanvasY();
    const double l = std::min(x1, x2) / ux, r = std::max(x1, x2) / ux;
    const double t = std::min(y1, y2) / uy, b = std::max(y1, y2) / uy;
    const QRectF box = doc.canvas().boxThrough(l, t, r, b);
    if (style == LineStyle::BoxFilled)
        doc.canvas().fill(box, c);
    else
        doc.canvas().outline(box, c);
    if (doc.journal())
        doc.journal()->box(style == LineStyle::BoxFilled ? Journal::Op::Fill : Journal::Op::Outline, box, c);
    s_->currentX = x2;
    s_->currentY = y2;
}

void QtPrinter::newPage() {
    Document& doc = document();
    if (!doc.canvas().newPage())
        throw failures::printJobRefused(s_->setup.name, "a new page cannot be started");
    if (doc.journal())
        doc.journal()->page();
    s_->currentX = 0;
    s_->currentY = 0;
}

void QtPrinter::endDoc() {
    if (!s_->document)
        return;
    // Whatever happens below, this document is finished: the next output starts a new one.
    const std::unique_ptr<Document> doc = std::move(s_->document);
    s_->currentX = 0;
    s_->currentY = 0;
    const std::string name = s_->setup.name;
    if (doc->journal()) {
        for (int copy = 2; copy <= doc->copies(); ++copy) {
            if (!doc->canvas().newPage())
                throw failures::printJobRefused(name, "a new page cannot be started");
            doc->journal()->replay([&](Journal::Op op, const FontState& f, const QPointF& at, const QRectF& r,
                                       const QColor& c, std::string_view text) {
                switch (op) {
                case Journal::Op::Text:
                    doc->canvas().glyphs(at, s_->shaper.shape(f, text).runs);
                    break;
                case Journal::Op::Fill:
                    doc->canvas().fill(r, c);
                    break;
                case Journal::Op::Outline:
                    doc->canvas().outline(r, c);
                    break;
                case Journal::Op::Page:
                    if (!doc->canvas().newPage())
                        throw failures::printJobRefused(name, "a new page cannot be started");
                    break;
                }
            });
        }
    }
    if (!doc->canvas().finish())
        throw failures::printJobRefused(name, "the document cannot be completed");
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
    s_->currentX = 0;
    s_->currentY = 0;
}

} // namespace zp
