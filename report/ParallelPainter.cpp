#include "report/ParallelPainter.h"

#include "platform/core/OrderedJobs.h"
#include "report/PageCells.h"
#include "report/PagePainter.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace zp {

namespace {

// Pages held per thread: enough that no thread waits for the next page's cells, few enough that
// memory stays that of a handful of pages.
constexpr std::size_t PagesPerThread = 2;

// One page on its way: the cells read for it, then what a worker made of it and the numbers it
// fitted.
struct PageJob {
    PageCells cells;
    std::unique_ptr<ParallelPages::MadePage> made;
    NumberFits numbers;
};
using PageJobs = OrderedJobs<PageJob>;

// What one thread does with each page: paints its record, measured by its own worker, and has
// the worker make it.
PageJobs::Threads::Runner painterOn(const PagePlan& plan, GridSource& grid,
                                    std::shared_ptr<ParallelPages::Worker> worker) {
    auto painter = std::make_shared<PagePainter>(plan, grid, *worker);
    return [painter, worker](PageJob& job) {
        const PageCells cells = std::move(job.cells); // let go once painted, or once failed
        job.made = worker->make(painter->paint(cells));
        job.numbers = painter->takeNumberFits();
    };
}

} // namespace

ParallelPainter::ParallelPainter(const PagePlan& plan, GridSource& grid, ParallelPages& parallel)
    : plan_(plan)
    , grid_(grid)
    , parallel_(parallel) {}

NumberFits ParallelPainter::run(std::int32_t first, std::int32_t last, int threads,
                                const std::function<void(std::int32_t)>& pageStarted) {
    // Every worker is made on this thread before any thread starts: making one may open the
    // device's document.
    PageJobs painting(
        std::max(1, threads), PageJobs::Threads::Start::AllNow,
        [this] {
            return painterOn(plan_, grid_, std::shared_ptr<ParallelPages::Worker>(parallel_.worker()));
        },
        PagesPerThread);
    NumberFits numbers;
    const auto place = [this, &numbers](PageJob& job) {
        parallel_.place(std::move(job.made));
        numbers.add(job.numbers);
    };
    for (std::int32_t n = first; n <= last; ++n) {
        if (pageStarted)
            pageStarted(n);
        painting.submit(PageJob{PageCells(plan_, grid_, n), nullptr, {}}, place);
    }
    painting.drain(place);
    return numbers;
}

} // namespace zp
