#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/devices/PaintDeviceCatalog.h"
#include "platform/files/DocumentTitle.h"
#include "platform/models/ModelGrid.h"
#include "platform/printserver/CupsConnection.h"
#include "platform/text/FontCoverage.h"
#include "report/GridReport.h"

#include <QFile>
#include <QHeaderView>
#include <QPdfWriter>
#include <QPrinter>
#include <QTableView>
#include <ZorvanePrint/TablePrint.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zp {

namespace {

PrintResult resultOf(const Failure& failure) {
    return {failure.number(), failure.description(), {}};
}

// How failures name the device.
std::string printerName(QPagedPaintDevice& device) {
    const auto* printer = dynamic_cast<const QPrinter*>(&device);
    if (!printer || printer->outputFormat() == QPrinter::PdfFormat)
        return "PDF";
    return printer->printerName().isEmpty() ? std::string("Printer") : printer->printerName().toStdString();
}

// The title names the document (print job, PDF title) while it prints, by the built-in printers'
// rule, unless the application named it itself; afterwards the device is as it was.
class DocumentName final {
public:
    DocumentName(QPagedPaintDevice& device, const QString& title)
        : printer_(dynamic_cast<QPrinter*>(&device))
        , writer_(dynamic_cast<QPdfWriter*>(&device)) {
        const QString name = DocumentTitle(title.toStdString()).metadataTitle();
        if (printer_ && printer_->docName().isEmpty())
            printer_->setDocName(name);
        else
            printer_ = nullptr;
        if (writer_ && writer_->title().isEmpty())
            writer_->setTitle(name);
        else
            writer_ = nullptr;
    }
    ~DocumentName() {
        if (printer_)
            printer_->setDocName(QString());
        if (writer_)
            writer_->setTitle(QString());
    }
    DocumentName(const DocumentName&) = delete;
    DocumentName& operator=(const DocumentName&) = delete;

private:
    QPrinter* printer_;
    QPdfWriter* writer_;
};

// Why a file cannot be written, asked of the system without changing it: an existing file is
// opened for appending (without waiting for a pipe's reader), a missing one created and removed.
std::string whyNotWritable(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    if (created)
        ::unlink(name.constData());
    return "the printer cannot open it";
}

// The failure of a device whose painter cannot begin: a QPrinter's output file by its name and
// the system's reason. Qt tells the name of a QPdfWriter's file to nobody, so that one is
// described, not named.
std::function<Failure()> startFailure(QPagedPaintDevice& device, const std::string& name) {
    return [&device, name] {
        if (const auto* printer = dynamic_cast<const QPrinter*>(&device);
            printer && !printer->outputFileName().isEmpty()) {
            const QString path = printer->outputFileName();
            return failures::fileNotWritable(path.toStdString(), whyNotWritable(path));
        }
        if (dynamic_cast<const QPdfWriter*>(&device))
            return failures::printJobRefused(name,
                                             "the PDF writer cannot open its file or device for writing");
        return failures::printJobRefused(name, "the printer cannot start the document");
    };
}

// The PDF file a QPrinter writes under the name the application gave it. Qt's PDF engine does
// not tell when the file refused a write (a full disk, a size limit), so the file is read back:
// a complete document ends with the cross-reference table its trailer points to. A failed print
// removes the file rather than leave a document that looks complete and is not.
class NamedPdfFile final {
public:
    explicit NamedPdfFile(QPagedPaintDevice& device) {
        if (const auto* printer = dynamic_cast<const QPrinter*>(&device);
            printer && printer->outputFormat() == QPrinter::PdfFormat)
            path_ = printer->outputFileName();
    }
    // After a print that went to its end: fails when the file is not whole.
    void checkComplete() const {
        if (path_.isEmpty())
            return;
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            throw failures::fileNotWritable(path_.toStdString(), file.errorString().toStdString());
        const qint64 size = file.size();
        constexpr qint64 TailBytes = 1024;
        file.seek(std::max<qint64>(0, size - TailBytes));
        const QByteArray tail = file.read(TailBytes);
        const qsizetype at = tail.lastIndexOf("startxref");
        bool ok = false;
        const qint64 xref =
            at < 0 ? -1 : tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
        if (ok && xref >= 0 && xref < size && tail.trimmed().endsWith("%%EOF") && file.seek(xref) &&
            file.read(4) == "xref")
            return;
        throw failures::fileNotWritable(path_.toStdString(), shortfall(size));
    }
    void remove() const {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }

private:
    // The likely reason, from what limits the file.
    std::string shortfall(qint64 written) const {
        const std::string got = " (only " + std::to_string(written) + " bytes of the document were written)";
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            rlim_t(written) >= limit.rlim_cur)
            return std::strerror(EFBIG) + got;
        struct statvfs fs {};
        if (::statvfs(QFile::encodeName(path_).constData(), &fs) == 0 && fs.f_bavail == 0)
            return std::strerror(ENOSPC) + got;
        return "the document did not reach the file whole" + got;
    }

    QString path_;
};

// A QPrinter printing on a CUPS queue. Qt's CUPS engine cannot abort: whatever was drawn is
// sent to the queue when the painter ends, even after QPrinter::abort(). So the newest job id is
// noted before that (when the document is abandoned), and what Qt then sends under the
// document's name is cancelled. Every request waits at most CupsConnection's few seconds.
class QueueJobs final {
public:
    explicit QueueJobs(QPrinter* printer) {
        if (printer && printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty())
            printer_ = printer;
    }
    void noteBeforeSending() {
        if (!printer_)
            return;
        CupsConnection cups;
        newest_ = cups.newestJobId(printer_->printerName().toStdString());
        noted_ = true;
    }
    void cancelWhatWasSent() const {
        if (!noted_)
            return;
        CupsConnection cups;
        cups.cancelJobsAfter(printer_->printerName().toStdString(), printer_->docName().toStdString(),
                             newest_);
    }

private:
    QPrinter* printer_ = nullptr;
    bool noted_ = false;
    int newest_ = 0;
};

// A table without a column to print fails before any output, in words, rather than as the
// width scale's division by zero.
void requireColumns(GridSource& grid) {
    const std::int32_t count = grid.columnCount();
    if (count == 0)
        throw failures::nothingToPrint("the table has no columns");
    for (std::int32_t c = 0; c < count; ++c)
        if (grid.columnVisible(c) && grid.columnWidth(c) > 0)
            return;
    throw failures::nothingToPrint("every column of the table is hidden");
}

// The pages a QPrinter's print range asks for take the place of the options' range.
ReportOptions withPrintRange(ReportOptions options, const QPrinter* printer) {
    if (printer && printer->printRange() == QPrinter::PageRange) {
        options.fromPage = printer->fromPage();
        options.toPage = printer->toPage();
    }
    return options;
}

// Whether a QPrinter's print range "selection" picks the rows: a view has a selection, a model
// alone has none and prints every row.
enum class SelectionRange { Honoured, Ignored };

template <typename MakeGrid>
PrintResult print(const QString& title, QPagedPaintDevice& device, const ReportOptions& options,
                  SelectionRange selectionRange, MakeGrid makeGrid) noexcept {
    try {
        auto* printer = dynamic_cast<QPrinter*>(&device);
        const std::string name = printerName(device);
        const NamedPdfFile file(device);
        QueueJobs jobs(printer);
        bool started = false; // the device took output: the named file is ours to check or remove
        PaintDeviceCatalog target(
            device, name,
            [printer, &started, &jobs] {
                started = true;
                jobs.noteBeforeSending();
                if (printer)
                    printer->abort();
            },
            startFailure(device, name));
        const ModelGrid::Rows rows = selectionRange == SelectionRange::Honoured && printer &&
                                             printer->printRange() == QPrinter::Selection
                                         ? ModelGrid::Rows::Selected
                                         : ModelGrid::Rows::Shown;
        ModelGrid grid = makeGrid(rows);
        requireColumns(grid);
        // A selection that holds no row the view shows would print a report of no rows.
        if (rows == ModelGrid::Rows::Selected && grid.rowCount() == 0)
            throw failures::nothingToPrint("no row the table view shows is selected");
        const DocumentName documentName(device, title);
        ReportNotes notes;
        try {
            notes = printGridReport(grid, title.toStdString(), target.printer(),
                                    withPrintRange(options, printer));
        } catch (const Failure& failure) {
            if (!started)
                return resultOf(failure); // the file was never opened: whatever is there is not ours
            file.remove();
            jobs.cancelWhatWasSent();
            return resultOf(failure);
        }
        try {
            file.checkComplete();
        } catch (const Failure& failure) {
            file.remove();
            jobs.cancelWhatWasSent();
            return resultOf(failure);
        }
        PrintResult printed;
        if (const QString warning = FontCoverage::warning(target.printer().takeUncoveredCharacters());
            !warning.isEmpty())
            printed.warnings.push_back(warning.toStdString());
        printed.warnings.insert(printed.warnings.end(), notes.warnings.begin(), notes.warnings.end());
        return printed;
    } catch (...) {
        return resultOf(failures::ofCurrentException());
    }
}

// TextOverflow::AsView settled: Wrap where the view wraps its words, Shorten otherwise and for a
// model alone.
ReportOptions overflowAsView(ReportOptions options, const QTableView* view) {
    if (options.textOverflow == ReportOptions::TextOverflow::AsView)
        options.textOverflow = view && view->wordWrap() ? ReportOptions::TextOverflow::Wrap
                                                        : ReportOptions::TextOverflow::Shorten;
    return options;
}

} // namespace

std::string PrintResult::messageText() const {
    return succeeded() ? std::string() : Failure(number, description).messageText();
}

PrintResult printTable(const QTableView& view, const QString& title, QPagedPaintDevice& device,
                       const ReportOptions& options) noexcept {
    return print(title, device, overflowAsView(options, &view), SelectionRange::Honoured,
                 [&view](ModelGrid::Rows rows) { return ModelGrid(view, rows); });
}

PrintResult printTable(QAbstractItemModel& model, const QString& title, QPagedPaintDevice& device,
                       const QHeaderView* header, const ReportOptions& options) noexcept {
    return print(title, device, overflowAsView(options, nullptr), SelectionRange::Ignored,
                 [&model, header](ModelGrid::Rows) { return ModelGrid(model, header); });
}

} // namespace zp
