#include "platform/devices/QtPrinterCatalog.h"

#include "platform/core/BusyPointer.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/files/HomeFolder.h"
#include "platform/files/ScratchFiles.h"
#include "platform/printserver/CupsConnection.h"
#include "platform/printserver/CupsQueueStatus.h"

#include <QDir>
#include <QLocale>
#include <algorithm>

namespace zp {

namespace {

// The busy pointer while the GUI thread waits for the print server, unless it shows already.
BusyPointer busyWhileWaiting(QtScreen& screen) {
    return BusyPointer(screen, screen.busy() ? BusyPointer::Already::Busy : BusyPointer::Already::Normal);
}

} // namespace

QtPrinterCatalog::QtPrinterCatalog()
    : QtPrinterCatalog(HomeFolder::documents()) {}

QtPrinterCatalog::QtPrinterCatalog(const QString& pdfFolder)
    : startup_(std::make_unique<CupsQueueListing>(CupsQueueListing::Wanted::NamesAndDefault)) {
    context_.pdfFolder = pdfFolder;
    printer_ = std::make_unique<QtPrinter>(context_, pdfSetup());
    printersPaper_ = pdfSetup().paper;
    // What an earlier run killed mid-print left behind.
    ScratchFiles::removeStale(QDir::tempPath(), ScratchFiles::Folder::Temporary);
    if (!pdfFolder.isEmpty())
        ScratchFiles::removeStale(pdfFolder, ScratchFiles::Folder::PdfPrinter);
}

void QtPrinterCatalog::settleDefault(std::chrono::steady_clock::time_point deadline) {
    if (!startup_)
        return;
    const std::unique_ptr<CupsQueueListing> startup = std::move(startup_);
    std::optional<CupsQueueListing::Result> found;
    {
        const BusyPointer busy = busyWhileWaiting(screen_);
        found = startup->waitUntil(deadline);
    }
    if (found && found->defaultQueue) {
        const CupsConnection::Queue& queue = *found->defaultQueue;
        becomePrinter({queue.name, QtPrinter::Kind::CupsQueue, queue.paper, queue.resolution});
    }
}

QtPrinterCatalog::~QtPrinterCatalog() = default;

void QtPrinterCatalog::becomePrinter(QtPrinter::Setup setup) {
    printersPaper_ = setup.paper;
    printer_->reset(std::move(setup));
    if (paper_)
        printer_->setPaper(*paper_);
}

void QtPrinterCatalog::setPaper(const std::optional<PaperSpec>& paper) {
    paper_ = paper;
    printer_->setPaper(paper ? *paper : printersPaper_);
}

void QtPrinterCatalog::setJobName(std::string_view name) {
    context_.jobName.assign(name);
}

void QtPrinterCatalog::setNotifier(Notifier* notifier) {
    context_.notifier = notifier;
}
void QtPrinterCatalog::setServerWait(ServerWait* wait) {
    context_.serverWait = wait;
}

void QtPrinterCatalog::setPdfFile(const QString& path, PdfFileExisting existing) {
    context_.pdfFile = path;
    context_.pdfFileExisting = existing;
}

QtPrinter::Setup QtPrinterCatalog::pdfSetup() const {
    // A PDF has no unprintable border; the paper follows the user's locale.
    const PaperSpec paper =
        *namedPaper(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? "letter" : "a4");
    // 300 dpi, as print-to-file printers default to: the report counts its lines and insets in
    // device pixels, which at a finer resolution become hairlines and text that touches.
    return {PdfPrinterName, QtPrinter::Kind::PdfFile, paper, PrinterResolution{}};
}

std::vector<PrinterInfo> QtPrinterCatalog::printers() {
    std::vector<PrinterInfo> result;
    incomplete_.clear();
    const auto deadline = std::chrono::steady_clock::now() + ListingBudget;
    std::optional<CupsQueueListing::Result> found;
    if (listing_ && !listing_->finished()) {
        // The last listing is still waiting for the server: asking again would only wait again.
        incomplete_ = "the print server " + CupsConnection::configuredServer() + " is still not answering";
    } else {
        listing_ = std::make_unique<CupsQueueListing>(CupsQueueListing::Wanted::Names);
        const BusyPointer busy = busyWhileWaiting(screen_);
        found = listing_->waitUntil(deadline);
        if (!found)
            incomplete_ = "the print server " + CupsConnection::configuredServer() +
                          " did not answer within " + std::to_string(ListingBudget.count() / 1000) +
                          " seconds";
        else if (!found->listing.stalled.empty())
            incomplete_ = found->listing.stalled;
    }
    // The default asked for at start shares this wait; a server that did not answer now is not
    // waited for again.
    settleDefault(found && incomplete_.empty() ? deadline : std::chrono::steady_clock::now());
    if (found)
        result = std::move(found->queues);
    result.push_back(pdfPrinterInfo(found && !found->listing.defaultName.empty()));
    return result;
}

PrinterCatalog::PrinterListing QtPrinterCatalog::listPrinters(ListingStep step) {
    const auto now = std::chrono::steady_clock::now();
    if (step == ListingStep::Start && (!listing_ || listing_->finished())) {
        listing_ = std::make_unique<CupsQueueListing>(CupsQueueListing::Wanted::Names);
        listingStarted_ = now;
    }
    PrinterListing out;
    const std::string server = CupsConnection::configuredServer();
    std::optional<CupsQueueListing::Result> found;
    if (listing_)
        found = listing_->waitUntil(now);
    if (found) {
        knownQueues_ = found->queues;
        if (!found->listing.unreachable.empty()) {
            out.state = ListingState::Incomplete;
            out.status = "No print server is running at " + server + ".";
        } else if (!found->listing.stalled.empty()) {
            out.state = ListingState::Incomplete;
            out.status = "Not every printer can be listed: " + found->listing.stalled + ".";
        }
    } else if (listing_) {
        // Polled on after the budget too: the printers appear if the server answers at last.
        out.state = ListingState::Looking;
        out.status = now - listingStarted_ >= ListingBudget
                         ? "The print server " + server + " did not answer within " +
                               std::to_string(ListingBudget.count() / 1000) + " seconds."
                         : "Looking for printers on " + server + "...";
    }
    // The listing asked for at start, once it has come, tells the printers known so far and the
    // default; neither is waited for here.
    if (startup_ && startup_->finished()) {
        if (const std::optional<CupsQueueListing::Result> first = startup_->waitUntil(now); first && !found)
            knownQueues_ = first->queues;
        settleDefault(now);
    }
    out.printers = knownQueues_;
    out.printers.push_back(pdfPrinterInfo(std::any_of(knownQueues_.begin(), knownQueues_.end(),
                                                      [](const PrinterInfo& p) { return p.isDefault; })));
    if (!startup_) {
        out.current = printer_->deviceName();
    } else if (out.state == ListingState::Complete) {
        // The printers are in; the default is still on its way.
        out.state = ListingState::Looking;
        out.status = "Looking for printers on " + server + "...";
    }
    return out;
}

std::string QtPrinterCatalog::printersIncompleteReason() {
    if (incomplete_.empty())
        return {};
    return "Not every printer can be listed: " + incomplete_ + ". \"" + PdfPrinterName + "\" still works.";
}

PrinterInfo QtPrinterCatalog::pdfPrinterInfo(bool systemHasDefault) const {
    PrinterInfo pdf;
    pdf.deviceName = PdfPrinterName;
    pdf.description = "Saves the report as a PDF file";
    pdf.location = QDir::toNativeSeparators(context_.pdfFolder).toStdString();
    pdf.state = PrinterState::Idle;
    // The printer of the first report when the system names none.
    pdf.isDefault = !systemHasDefault;
    return pdf;
}

QtPrinter& QtPrinterCatalog::printer() {
    settleDefault(std::chrono::steady_clock::now() + ListingBudget);
    return *printer_;
}

void QtPrinterCatalog::setPrinter(const PrinterInfo& info) {
    startup_.reset(); // the user's choice wins over a default that comes late
    if (info.deviceName == PdfPrinterName) {
        becomePrinter(pdfSetup());
        return;
    }
    CupsConnection cups;
    CupsConnection::Queue queue;
    std::string reason;
    switch (cups.queue(info.deviceName, queue, reason)) {
    case CupsConnection::Lookup::Found:
        becomePrinter({queue.name, QtPrinter::Kind::CupsQueue, queue.paper, queue.resolution});
        return;
    case CupsConnection::Lookup::NotFound:
        throw failures::printerNotAvailable(info.deviceName);
    case CupsConnection::Lookup::ServerError:
        break;
    }
    throw Failure(static_cast<std::int32_t>(ErrorNumber::PrinterNotAvailable),
                  "Printer not available: \"" + info.deviceName + "\" cannot be reached: " + reason);
}

QtScreen& QtPrinterCatalog::screen() {
    return screen_;
}

} // namespace zp
