#include "dialogs/PrintCommand.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/core/EventGuard.h"
#include "platform/core/GridComponentSource.h"
#include "report/GridReport.h"

namespace zp {

PrintCommand::PrintCommand(PrinterDevice& device, MessageBox& messages, SelectPrinterDialogFactory& dialogs)
    : device_(device)
    , messages_(messages)
    , dialogs_(dialogs) {}

bool PrintCommand::printGrid(GridComponent& grid, const std::string& title) {
    bool printRequested = false;
    {
        const std::unique_ptr<SelectPrinterDialog> dialog = dialogs_.create();
        if (!dialog)
            throw std::logic_error("the printer selection dialog could not be created");
        dialog->showModal();
        printRequested = dialog->printRequested();
    } // No dialog exists while the report prints.
    if (!printRequested)
        return false;
    return printReport(grid, title);
}

bool PrintCommand::printReport(GridComponent& grid, const std::string& title, const ReportOptions& options) {
    GridComponentSource source(grid);
    return printReport(source, title, options);
}

bool PrintCommand::printReport(GridSource& grid, const std::string& title, const ReportOptions& options) {
    std::optional<Failure> failure;
    try {
        Screen& screen = device_.screen();
        screen.setMousePointer(MousePointer::Busy);
        failure = printGridReport(grid, title, device_.printer(), options);
        if (!failure) {
            // A failure here still fails the report, after its document went.
            screen.setMousePointer(MousePointer::Default);
            return true;
        }
    } catch (...) {
        failure = failures::ofCurrentException();
    }
    try {
        device_.screen().setMousePointer(MousePointer::Default);
    } catch (...) {
        // The pointer stays busy; the user hears about what stopped the report.
    }
    try {
        messages_.show(failure->messageText(), ApplicationTitle);
    } catch (...) {
        // No way is left to tell the user.
    }
    return false;
}

} // namespace zp
