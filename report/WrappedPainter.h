#pragma once

#include "platform/core/GridSource.h"
#include "platform/core/OrderedJobs.h"
#include "platform/core/ParallelPages.h"
#include "report/NumberFits.h"
#include "report/PageCells.h"
#include "report/PagePlan.h"
#include "report/RowPages.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zp {

// A wrapped report (PagePlan::wraps) on a device's workers, one a thread, each of which both
// measures its share of the rows for the plan and paints pages: a worker stays on its thread
// (see ParallelPages), and its fonts, set up once, serve both. The grid is read on the caller's
// thread only, a block of rows at a time, and the heights summed there in row order.
//
// measure() sums every row's height into the plan's pages (PagePlan::takeRows); paint() then
// paints pages first..last as ParallelPainter does. paintAsMeasured() does both at once, for a
// report printed whole whose footer counts no pages (PageNumbers::PageN) and whose pages of rows
// are numbered one after another (one column page, or AcrossThenDown): each page is painted as
// soon as its rows are known, from the cells read to measure them, so every cell is read once;
// the plan's pages are counted (pagesCounted false till then) once it returns. pageStarted,
// when set, is called on the caller's thread before each page is handed to be painted.
//
// The first failure, in the order the blocks and pages were handed over, passes through; the
// threads are stopped and joined when the painter goes. The document is the caller's to finish.
class WrappedPainter final {
public:
    WrappedPainter(PagePlan& plan, GridSource& grid, ParallelPages& parallel, int threads);
    ~WrappedPainter();

    // Whether the report may be painted as its rows are measured (see above).
    static bool paintsAsMeasured(const PagePlan& plan, const ReportOptions& options);

    // Every row's height, into the plan's pages.
    void measure();
    // After measure(): pages first..last, each page's cells read here before it is handed over.
    void paint(std::int32_t first, std::int32_t last, const std::function<void(std::int32_t)>& pageStarted);
    // Both at once, where paintsAsMeasured holds (the caller's to ask): every page, in order.
    void paintAsMeasured(const std::function<void(std::int32_t)>& pageStarted);
    // The numbers of the pages placed so far that were printed smaller or as marks (see PagePainter).
    NumberFits takeNumberFits();

private:
    struct Job;
    using Jobs = OrderedJobs<Job>;
    void measureAll(PageCells::Purpose purpose, const std::function<void(std::int32_t)>& pageStarted);
    void take(Job& job);
    // Makes ready to hand over the pages whose rows are all known (all: the last one begun too).
    void readyDonePages(bool all);

    PagePlan& plan_;
    GridSource& grid_;
    ParallelPages& parallel_;
    std::unique_ptr<Jobs> jobs_;
    RowPaging paging_;
    bool keepCells_ = false;
    // The blocks read and measured whose rows' pages are not all handed over yet, every column.
    struct KeptBlock {
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::vector<PageCells::Cell> cells;
    };
    std::deque<KeptBlock> kept_;
    std::int32_t rowPagesHanded_ = 0;
    std::deque<std::unique_ptr<Job>> ready_; // pages known, to be handed over
    NumberFits numbers_;
};

} // namespace zp
