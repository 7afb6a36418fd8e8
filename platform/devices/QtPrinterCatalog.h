#pragma once

#include "platform/core/PrinterCatalog.h"
#include "platform/devices/QtPrinter.h"
#include "platform/devices/QtScreen.h"
#include "platform/printserver/CupsQueueListing.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zp {

// The printers of this machine: the print server's queues, in its order, then the built-in
// "Save as PDF" printer, which saves each document into the documents folder under a name made
// from the job name. The current printer is the system default, else the PDF printer; the
// default is asked for in the background at construction, which never waits for the print
// server, and settled at the first use of printer().
// Resolutions (the device pixel, physical offsets): a queue reports its default resolution as the
// print server states it from its driver, 300 dpi where the driver names none; the PDF printer
// is a 300-dpi device (see QtPrinter).
// The list tells each queue's description, location and state as the print server gives them.
// Every print server request is bounded in time (see CupsConnection), and listing the printers
// (with settling the default) waits at most ListingBudget in all, with the busy cursor showing:
// a server that does not answer by then leaves only the PDF printer listed, with
// printersIncompleteReason() saying why.
class QtPrinterCatalog final : public PrinterCatalog {
public:
    static constexpr const char* PdfPrinterName = "Save as PDF";
    static constexpr std::chrono::milliseconds ListingBudget{3000};

    QtPrinterCatalog(); // saves PDF files to the documents folder (see HomeFolder)
    explicit QtPrinterCatalog(const QString& pdfFolder);
    ~QtPrinterCatalog() override;
    QtPrinterCatalog(const QtPrinterCatalog&) = delete;
    QtPrinterCatalog& operator=(const QtPrinterCatalog&) = delete;

    // The name of the next documents (the report title): the print job's title and the PDF
    // printer's file name. Empty gives "ZorvanePrint report". Outlasts changes of the printer.
    void setJobName(std::string_view name);
    // The paper of the next documents on every printer made current from now on, in place of
    // each one's own (QtPrinter::setPaper); none goes back to each printer's own. Outlasts
    // changes of the printer.
    void setPaper(const std::optional<PaperSpec>& paper);
    // Told of every saved document and of jobs left waiting in a stopped queue; null for none.
    // Borrowed: it must outlive the device or be unset first.
    void setNotifier(Notifier* notifier);
    // Runs the print server's requests of each document (see QtPrinter); null for the printing
    // thread. Borrowed: it must outlive the device or be unset first.
    void setServerWait(ServerWait* wait);
    // Makes the PDF printer write exactly this file (its folder must exist) instead of a new
    // name in the PDF folder; an empty path goes back to that. See PdfOutputFile::commitAs.
    void setPdfFile(const QString& path, PdfFileExisting existing);

    // PrinterCatalog
    std::vector<PrinterInfo> printers() override;
    std::string printersIncompleteReason() override;
    // Never waits: the queues of the last listing that answered and the PDF printer. Looking
    // while the server has not answered, saying so, and after ListingBudget that it did not
    // answer; Incomplete when no server runs or it stalled (each naming the server).
    PrinterListing listPrinters(ListingStep step) override;
    QtPrinter& printer() override;
    void setPrinter(const PrinterInfo& printer) override;
    QtScreen& screen() override;

private:
    QtPrinter::Setup pdfSetup() const;
    PrinterInfo pdfPrinterInfo(bool systemHasDefault) const;
    void settleDefault(std::chrono::steady_clock::time_point deadline);
    void becomePrinter(QtPrinter::Setup setup); // with the paper chosen, if any

    PrintJobContext context_;
    std::unique_ptr<QtPrinter> printer_;
    QtScreen screen_;
    std::unique_ptr<CupsQueueListing> startup_; // until the default printer is settled
    std::unique_ptr<CupsQueueListing> listing_; // the last one printers() or listPrinters() started
    std::chrono::steady_clock::time_point listingStarted_;
    std::vector<PrinterInfo> knownQueues_; // of the last listing that answered
    std::string incomplete_;
    std::optional<PaperSpec> paper_; // chosen for every printer
    PaperSpec printersPaper_;        // the current printer's own
};

} // namespace zp
