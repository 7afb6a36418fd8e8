#include "report/GridReport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/EventGuard.h"
#include "platform/core/Failure.h"
#include "platform/core/GridComponentSource.h"
#include "report/PagePainter.h"
#include "report/PrinterPageDevice.h"
#include "report/ReportLayout.h"

namespace zp {

namespace {

// The end of every failed report, whatever else fails meanwhile.
void cleanUpAfterFailure(PrinterDevice& device, PrinterPageDevice& page) noexcept {
    // Nothing of a failed report may reach paper, nor ride along with the next document.
    try {
        page.abandon();
    } catch (...) {
        // The user hears about the failure that stopped the report, not about its clean-up.
    }
    // A report stopped while its title or header font was set would otherwise hand that font to
    // every later report as its base font.
    try {
        page.restoreFont();
    } catch (...) {
    }
    try {
        device.screen().setMousePointer(MousePointer::Default);
    } catch (...) {
    }
}

// The failure is shown once.
void showFailure(MessageBox& messages, const Failure& failure) noexcept {
    try {
        messages.show(failure.messageText(), ApplicationTitle);
    } catch (...) {
        // No way is left to tell the user.
    }
}

} // namespace

GridReport::GridReport(PrinterDevice& device, MessageBox& messages, SelectPrinterDialogFactory& dialogs)
    : device_(device)
    , messages_(messages)
    , dialogs_(dialogs) {}

bool GridReport::printGrid(GridComponent& grid, const std::string& title) {
    bool printRequested = false;
    {
        const std::unique_ptr<SelectPrinterDialog> dialog = dialogs_.create();
        if (!dialog) {
            throw std::logic_error("the printer selection dialog could not be created");
        }
        dialog->showModal();
        printRequested = dialog->printRequested();
    } // No dialog exists while the report prints.
    if (!printRequested) {
        return false;
    }
    return printReport(grid, title);
}

bool GridReport::printReport(GridComponent& grid, std::string title, const ReportOptions& options) {
    GridComponentSource source(grid);
    return printReport(source, std::move(title), options);
}

bool GridReport::printReport(GridSource& grid, std::string title, const ReportOptions& options) {
    const std::optional<Failure> failure = printReportQuietly(grid, std::move(title), options);
    if (failure)
        showFailure(messages_, *failure);
    return !failure;
}

std::optional<Failure> GridReport::printReportQuietly(GridComponent& grid, std::string title,
                                                     const ReportOptions& options) noexcept {
    GridComponentSource source(grid);
    return printReportQuietly(source, std::move(title), options);
}

std::optional<Failure> GridReport::printReportQuietly(GridSource& grid, std::string title,
                                                     const ReportOptions& options) noexcept {
    std::optional<Failure> failure;
    std::optional<PrinterPageDevice> page;
    try {
        device_.screen().setMousePointer(MousePointer::Busy);
        page.emplace(device_);
        ReportLayoutInput input;
        input.page = page->pageGeometry();
        metrics_ = layout::pageMetrics(input.page);
        input.baseFont = page->baseFont();
        input.columns = layout::printedColumns(grid);
        input.title = std::move(title);
        input.rowCount = grid.rowCount();
        input.options = options;
        const PagePlan plan = layout::plan(input, *page);
        const auto [first, last] = layout::printedPages(plan, options);
        PagePainter painter(plan, grid, *page);
        for (std::int32_t n = first; n <= last; ++n) {
            if (n > first)
                page->newPage();
            painter.paint(n);
        }
        page->finish();
        device_.screen().setMousePointer(MousePointer::Default);
        return std::nullopt;
    } catch (...) {
        // Whatever stopped the report is the one failure told; exceptions of other kinds too.
        failure = failures::ofCurrentException();
    }
    if (page) {
        cleanUpAfterFailure(device_, *page);
    } else {
        try {
            device_.printer().abandonDoc();
        } catch (...) {
        }
        try {
            device_.screen().setMousePointer(MousePointer::Default);
        } catch (...) {
        }
    }
    return failure;
}

void GridReport::computePageMetrics() {
    PrinterPageDevice page(device_);
    metrics_ = layout::pageMetrics(page.pageGeometry());
}

} // namespace zp
