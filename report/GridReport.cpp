#include "report/GridReport.h"

#include "platform/core/ErrorNumbers.h"
#include "report/PagePainter.h"
#include "report/ParallelPainter.h"
#include "report/ReportLayout.h"
#include "report/WrappedPainter.h"
#include "report/WrappedRow.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace zp {

namespace {

enum class RowMeasuring { None, ReportThread };

PagePlan planned(GridSource& grid, const std::string& title, PageDevice& device, const ReportOptions& options,
                 RowMeasuring measuring) {
    ReportLayoutInput input;
    input.baseFont = layout::baseFont(options); // before the device is asked anything
    input.page = device.pageGeometry();
    input.columns = layout::printedColumns(grid);
    input.title = title;
    input.rowCount = grid.rowCount();
    input.options = options;
    if (options.width != ReportOptions::Width::FitPage)
        input.columnPixelTwips = grid.columnPixelTwips();
    PagePlan plan = layout::plan(input, device);
    if (plan.wraps() && plan.rowCount > 0 && measuring == RowMeasuring::ReportThread)
        plan.takeRows(wrappedRowPages(plan, grid, device));
    return plan;
}

// A wrapped report on the device's workers: measured and painted by the same workers, each page
// as soon as its rows are known where nothing waits for the page count, else once all are.
NumberFits paintWrapped(PagePlan& plan, GridSource& grid, ParallelPages& parallel, int threads,
                        const ReportOptions& options, const ReportProgress& progress) {
    WrappedPainter wrapped(plan, grid, parallel, threads);
    if (WrappedPainter::paintsAsMeasured(plan, options)) {
        plan.pagesCounted = false;
        if (progress.planned)
            progress.planned(plan);
        wrapped.paintAsMeasured(progress.pageStarted);
    } else {
        wrapped.measure();
        if (progress.planned)
            progress.planned(plan);
        const auto [first, last] = layout::printedPages(plan, options);
        wrapped.paint(first, last, progress.pageStarted);
    }
    return wrapped.takeNumberFits();
}

} // namespace

PagePlan planGridReport(GridSource& grid, const std::string& title, PageDevice& device,
                        const ReportOptions& options) {
    return planned(grid, title, device, options, RowMeasuring::ReportThread);
}

PagePlan planGridReportColumns(GridSource& grid, const std::string& title, PageDevice& device,
                               const ReportOptions& options) {
    return planned(grid, title, device, options, RowMeasuring::None);
}

ReportNotes printGridReport(GridSource& grid, const std::string& title, PageDevice& device,
                            const ReportOptions& options, const ReportProgress& progress) {
    try {
        ParallelPages* parallel = device.parallelPages();
        PagePlan plan = planned(grid, title, device, options, RowMeasuring::None);
        // Wrapped rows are measured one by one: on the device's workers where it has them (as
        // many threads as the pages of plain rows would take), the same workers painting the
        // pages, or else here.
        const bool measured = plan.wraps() && plan.rowCount > 0;
        const int measuring = measured && parallel ? parallel->threads(plan.pageCount()) : 1;
        NumberFits numbers;
        if (measuring > 1) {
            numbers = paintWrapped(plan, grid, *parallel, measuring, options, progress);
        } else {
            if (measured)
                plan.takeRows(wrappedRowPages(plan, grid, device));
            if (progress.planned)
                progress.planned(plan);
            const auto [first, last] = layout::printedPages(plan, options);
            const std::int32_t pages = last - first + 1;
            const int threads = parallel && pages > 1 ? std::min(parallel->threads(pages), pages) : 1;
            if (threads > 1) {
                numbers =
                    ParallelPainter(plan, grid, *parallel).run(first, last, threads, progress.pageStarted);
            } else {
                PagePainter painter(plan, grid, device);
                for (std::int32_t n = first; n <= last; ++n) {
                    if (progress.pageStarted)
                        progress.pageStarted(n);
                    device.render(painter.paint(n));
                }
                numbers = painter.takeNumberFits();
            }
        }
        ReportNotes notes;
        if (std::string told = numbers.warning(plan, grid); !told.empty())
            notes.warnings.push_back(std::move(told));
        device.finish();
        return notes;
    } catch (...) {
        // Whatever stopped the report is the one failure told; exceptions of other kinds too.
        const Failure failure = failures::ofCurrentException();
        // Nothing of a failed report may reach paper, nor ride along with the next document.
        try {
            device.abandon();
        } catch (...) {
            // The caller hears about the failure that stopped the report, not about its clean-up.
        }
        throw failure;
    }
}

} // namespace zp
