#include "report/GridReport.h"

#include "platform/core/ErrorNumbers.h"
#include "report/PagePainter.h"
#include "report/ParallelPainter.h"
#include "report/ReportLayout.h"

#include <algorithm>
#include <cstdint>

namespace zp {

PagePlan planGridReport(GridSource& grid, const std::string& title, PageDevice& device,
                        const ReportOptions& options) {
    ReportLayoutInput input;
    input.baseFont = layout::baseFont(options); // before the device is asked anything
    input.page = device.pageGeometry();
    input.columns = layout::printedColumns(grid);
    input.title = title;
    input.rowCount = grid.rowCount();
    input.options = options;
    if (options.width != ReportOptions::Width::FitPage)
        input.columnPixelTwips = grid.columnPixelTwips();
    return layout::plan(input, device);
}

void printGridReport(GridSource& grid, const std::string& title, PageDevice& device,
                     const ReportOptions& options, const ReportProgress& progress) {
    try {
        const PagePlan plan = planGridReport(grid, title, device, options);
        if (progress.planned)
            progress.planned(plan);
        const auto [first, last] = layout::printedPages(plan, options);
        ParallelPages* parallel = device.parallelPages();
        const std::int32_t pages = last - first + 1;
        const int threads = parallel && pages > 1 ? std::min(parallel->threads(pages), pages) : 1;
        if (threads > 1) {
            ParallelPainter(plan, grid, *parallel).run(first, last, threads, progress.pageStarted);
        } else {
            PagePainter painter(plan, grid, device);
            for (std::int32_t n = first; n <= last; ++n) {
                if (progress.pageStarted)
                    progress.pageStarted(n);
                device.render(painter.paint(n));
            }
        }
        device.finish();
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
