#pragma once

#include <string>

#include <ZorvanePrint/ReportOptions.h>

#include "dialogs/SelectPrinterDialogFactory.h"
#include "platform/core/GridComponent.h"
#include "platform/core/GridSource.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PrinterDevice.h"

namespace zp {

// The interactive print command of the application: the printer dialog first, then the report on
// the current printer with the busy pointer showing, and its failure, if any, in a message box
// ("<number>  <description>" under "ZorvanePrint"). The report itself is the engine's
// (printGridReport), the same that the library and the table tool call. Borrows the device, the
// message box and the dialog factory; all must outlive it.
class PrintCommand final {
public:
    PrintCommand(PrinterDevice& device, MessageBox& messages, SelectPrinterDialogFactory& dialogs);

    // Asks for printer, orientation and copies in a new dialog and prints only after Print; the
    // dialog is gone before the report starts. False when cancelled, else the report's result.
    bool printGrid(GridComponent& grid, const std::string& title);

    // Prints the visible columns of the grid on the current printer, shaped by the options. True
    // when the document was finished; false after a failure, which has then been shown and the
    // document abandoned.
    bool printReport(GridComponent& grid, const std::string& title, const ReportOptions& options = {});
    bool printReport(GridSource& grid, const std::string& title, const ReportOptions& options = {});

private:
    PrinterDevice& device_;
    MessageBox& messages_;
    SelectPrinterDialogFactory& dialogs_;
};

} // namespace zp
