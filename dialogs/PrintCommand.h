#pragma once

#include "dialogs/SelectPrinterDialogFactory.h"
#include "dialogs/WindowReport.h"
#include "platform/core/GridComponent.h"
#include "platform/core/GridSource.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PrinterCatalog.h"
#include "platform/core/ServerWait.h"

#include <ZorvanePrint/ReportOptions.h>
#include <memory>
#include <string>
#include <vector>

namespace zp {

// The interactive print command of the application: the printer dialog first, then the report on
// the current printer with the busy pointer showing, and its failure, if any, in a message box
// ("<number>  <description>" under "ZorvanePrint"). The report itself is the engine's
// (printGridReport), the same that the library and the table tool call. Borrows the catalog, the
// message box and the dialog factory; all must outlive it.
//
// The report reads the grid and draws its pages on the calling (GUI) thread: the grid is a widget,
// and a printer's fonts belong to the thread that shapes with them. Only the print server is
// waited for elsewhere: a printer given serverWait() (QtPrinterCatalog::setServerWait) runs each
// of its requests on a thread of their own while this thread's events go on, so that the window
// answers its user however long a stalled server takes. Meanwhile printing() is true, and the
// user may cancel().
class PrintCommand final {
public:
    PrintCommand(PrinterCatalog& catalog, MessageBox& messages, SelectPrinterDialogFactory& dialogs);
    ~PrintCommand();
    PrintCommand(const PrintCommand&) = delete;
    PrintCommand& operator=(const PrintCommand&) = delete;

    // Asks for printer, orientation and copies in a new dialog and prints only after Print, shaped
    // by the options; the dialog is gone before the report starts. False when cancelled, else the
    // report's result.
    bool printGrid(GridComponent& grid, const std::string& title,
                   const ReportOptions& options = windowReport());

    // Prints the visible columns of the grid on the current printer, shaped by the options (the
    // window's report by default). True when the document was finished; false after a failure,
    // which has then been shown and the document abandoned.
    bool printReport(GridComponent& grid, const std::string& title,
                     const ReportOptions& options = windowReport());
    bool printReport(GridSource& grid, const std::string& title,
                     const ReportOptions& options = windowReport());
    // While a report prints, further print commands do nothing and return false.

    bool printing() const { return printing_; }
    // What the last report told its reader besides its pages (ReportNotes::warnings), once.
    std::vector<std::string> takeWarnings();
    // Asks the report under way to stop once the server's answer is back: nothing of it is
    // printed (a job the server took is cancelled there), and its failure is shown only when the
    // job may still print. Nothing happens when no report is under way.
    void cancel();
    ServerWait& serverWait();

private:
    class Wait;
    PrinterCatalog& catalog_;
    MessageBox& messages_;
    SelectPrinterDialogFactory& dialogs_;
    std::unique_ptr<Wait> wait_;
    bool printing_ = false;
    std::vector<std::string> warnings_;
};

} // namespace zp
