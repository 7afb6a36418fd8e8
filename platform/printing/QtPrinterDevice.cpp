#include "platform/printing/QtPrinterDevice.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include "platform/core/ErrorNumbers.h"
#include "platform/printing/CupsConnection.h"
#include "platform/printing/CupsQueueStatus.h"

namespace zp {

namespace {

constexpr std::int32_t FirstHandle = 0x5A500000; // any nonzero value; printers count up from it

QString documentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : docs;
}

} // namespace

QtPrinterDevice::QtPrinterDevice() : QtPrinterDevice(documentsFolder()) {}

QtPrinterDevice::QtPrinterDevice(const QString& pdfFolder) {
    context_.pdfFolder = pdfFolder;
    printer_ = std::make_unique<QtPrinter>(context_, pdfSetup(), nextHandle());
    CupsConnection cups;
    const CupsConnection::Listing listing = cups.queues();
    if (!listing.defaultName.empty()) {
        CupsConnection::Queue queue;
        std::string reason;
        if (cups.queue(listing.defaultName, queue, reason) == CupsConnection::Lookup::Found)
            printer_->reset({queue.name, QtPrinter::Kind::CupsQueue, queue.paper, queue.resolution},
                            nextHandle());
    }
}

QtPrinterDevice::~QtPrinterDevice() = default;

void QtPrinterDevice::setJobName(std::string_view name) { context_.jobName.assign(name); }

void QtPrinterDevice::setNotifier(Notifier* notifier) { context_.notifier = notifier; }

void QtPrinterDevice::setPdfFile(const QString& path, PdfFileExisting existing) {
    context_.pdfFile = path;
    context_.pdfFileExisting = existing;
}

std::int32_t QtPrinterDevice::nextHandle() { return FirstHandle + ++handles_; }

QtPrinter::Setup QtPrinterDevice::pdfSetup() const {
    // A PDF has no unprintable border; the paper follows the user's locale.
    PaperSpec paper;
    if (QLocale().measurementSystem() == QLocale::ImperialUSSystem) {
        paper.mediaName = "na_letter_8.5x11in";
        paper.widthMm = 215.9;
        paper.heightMm = 279.4;
    } else {
        paper.mediaName = "iso_a4_210x297mm";
    }
    // 300 dpi, as print-to-file printers default to: the report counts its lines and insets in
    // device pixels, which at a finer resolution become hairlines and text that touches.
    return {PdfPrinterName, QtPrinter::Kind::PdfFile, paper, PrinterResolution{}};
}

std::vector<PrinterInfo> QtPrinterDevice::printers() {
    std::vector<PrinterInfo> result;
    CupsConnection cups; // an unreachable server lists no queues
    const CupsConnection::Listing listing = cups.queues();
    const CupsQueueStatus status(cups);
    for (const std::string& name : listing.names) {
        PrinterInfo queue = status.describe(name);
        queue.isDefault = name == listing.defaultName;
        result.push_back(std::move(queue));
    }
    result.push_back(pdfPrinterInfo(!listing.defaultName.empty()));
    return result;
}

PrinterInfo QtPrinterDevice::pdfPrinterInfo(bool systemHasDefault) const {
    PrinterInfo pdf;
    pdf.deviceName = PdfPrinterName;
    pdf.description = "Saves the report as a PDF file";
    pdf.location = QDir::toNativeSeparators(context_.pdfFolder).toStdString();
    pdf.state = PrinterState::Idle;
    // The printer of the first report when the system names none.
    pdf.isDefault = !systemHasDefault;
    return pdf;
}

QtPrinter& QtPrinterDevice::printer() { return *printer_; }

void QtPrinterDevice::setPrinter(const PrinterInfo& info) {
    if (info.deviceName == PdfPrinterName) {
        printer_->reset(pdfSetup(), nextHandle());
        return;
    }
    CupsConnection cups;
    CupsConnection::Queue queue;
    std::string reason;
    switch (cups.queue(info.deviceName, queue, reason)) {
    case CupsConnection::Lookup::Found:
        printer_->reset({queue.name, QtPrinter::Kind::CupsQueue, queue.paper, queue.resolution},
                        nextHandle());
        return;
    case CupsConnection::Lookup::NotFound:
        throw failures::printerNotAvailable(info.deviceName);
    case CupsConnection::Lookup::ServerError:
        break;
    }
    throw Failure(static_cast<std::int32_t>(ErrorNumber::PrinterNotAvailable),
                  "Printer not available: \"" + info.deviceName + "\" cannot be reached: " + reason);
}

std::int32_t QtPrinterDevice::getDeviceCaps(std::int32_t hdc, std::int32_t index) {
    if (hdc != printer_->hDC())
        throw failures::invalidArgument("device context handle " + std::to_string(hdc) +
                                        " is not the current printer's");
    return printer_->physicalOffset(index);
}

QtScreen& QtPrinterDevice::screen() { return screen_; }

} // namespace zp
