#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <ZorvanePrint/ReportOptions.h>

#include "platform/core/Failure.h"
#include "platform/core/GridComponent.h"
#include "platform/core/GridSource.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PrinterDevice.h"
#include "report/PageMetrics.h"
#include "report/SelectPrinterDialogFactory.h"

namespace zp {

namespace test {
class ReportProbe;
}

// The report module: page metrics, the report renderer and the print command. One instance for
// the run owns the page metrics; it borrows the device, the message box and the dialog factory.
class GridReport final {
public:
    GridReport(PrinterDevice& device, MessageBox& messages, SelectPrinterDialogFactory& dialogs);

    // The print command: asks for printer, orientation and copies, prints only after Print.
    bool printGrid(GridComponent& grid, const std::string& title);

    // Prints the visible columns of the grid on the current printer, shaped by the options (the
    // default ones print the report as it always was; of a page range only those pages are
    // drawn). True when the document was ended; False after a failure, which has then been shown
    // to the user and the unfinished document abandoned.
    bool printReport(GridComponent& grid, std::string title, const ReportOptions& options = {});
    bool printReport(GridSource& grid, std::string title, const ReportOptions& options = {});

    // The same report for a caller with no user to tell, or its own way of telling: the failure
    // comes back (the unfinished document abandoned) and nothing is shown; empty when the document
    // was ended. Never throws.
    std::optional<Failure> printReportQuietly(GridComponent& grid, std::string title,
                                              const ReportOptions& options = {}) noexcept;
    std::optional<Failure> printReportQuietly(GridSource& grid, std::string title,
                                              const ReportOptions& options = {}) noexcept;

    // Recomputes the page metrics of the current printer and sets its scale mode to twips.
    void computePageMetrics();

private:
    friend class test::ReportProbe;

    PrinterDevice& device_;
    MessageBox& messages_;
    SelectPrinterDialogFactory& dialogs_;
    PageMetrics metrics_;
};

} // namespace zp
