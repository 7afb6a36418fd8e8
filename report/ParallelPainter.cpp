#include "report/ParallelPainter.h"

#include "platform/core/JobThreads.h"
#include "report/PageCells.h"
#include "report/PagePainter.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

namespace zp {

namespace {

// Pages held per thread: enough that no thread waits for the next page's cells, few enough that
// memory stays that of a handful of pages.
constexpr std::size_t PagesPerThread = 2;

// One page on its way: the cells read for it, then what a worker drew of it.
struct PageJob {
    PageCells cells;
    std::unique_ptr<ParallelPages::DrawnPage> drawn;
};

// What one thread does with each page: paints it on its own worker.
JobThreads<PageJob>::Runner painterOn(const PagePlan& plan, GridSource& grid,
                                      std::shared_ptr<ParallelPages::Worker> worker) {
    auto painter = std::make_shared<PagePainter>(plan, grid, *worker);
    return [painter, worker](PageJob& job) {
        const PageCells cells = std::move(job.cells); // let go once painted, or once failed
        try {
            painter->paint(cells);
            job.drawn = worker->takePage();
        } catch (...) {
            // Whatever the failed page left on the worker is not the next page's.
            try {
                worker->takePage();
            } catch (...) {
            }
            throw;
        }
    };
}

} // namespace

ParallelPainter::ParallelPainter(const PagePlan& plan, GridSource& grid, PageDevice& device,
                                 ParallelPages& parallel)
    : plan_(plan)
    , grid_(grid)
    , device_(device)
    , parallel_(parallel) {}

void ParallelPainter::run(std::int32_t first, std::int32_t last, int threads,
                          const std::function<void(std::int32_t)>& pageStarted) {
    // Every worker is made on this thread before any thread starts: making one may open the
    // device's document.
    JobThreads<PageJob> painting(std::max(1, threads), JobThreads<PageJob>::Start::AllNow, [this] {
        return painterOn(plan_, grid_, std::shared_ptr<ParallelPages::Worker>(parallel_.worker()));
    });
    // Of the threads that started: with fewer (a limit on threads or memory), fewer pages wait.
    const std::size_t held = PagesPerThread * std::max<std::size_t>(1, painting.threads());
    std::deque<JobThreads<PageJob>::Handle> inFlight; // in page order
    std::int32_t placed = 0;
    auto placeFront = [&] {
        const JobThreads<PageJob>::Handle page = std::move(inFlight.front());
        inFlight.pop_front();
        painting.wait(*page);
        if (page->error)
            std::rethrow_exception(page->error);
        if (placed++ > 0)
            device_.newPage();
        parallel_.place(std::move(page->job.drawn));
    };
    for (std::int32_t n = first; n <= last; ++n) {
        if (pageStarted)
            pageStarted(n);
        inFlight.push_back(painting.submit(PageJob{PageCells(plan_, grid_, n), nullptr}));
        while (!inFlight.empty() && (inFlight.size() > held || painting.done(*inFlight.front())))
            placeFront();
    }
    while (!inFlight.empty())
        placeFront();
}

} // namespace zp
