#include "report/ParallelPainter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "report/PageCells.h"
#include "report/PagePainter.h"

namespace zp {

namespace {

// Pages held per thread: enough that no thread waits for the next page's cells, few enough that
// memory stays that of a handful of pages.
constexpr std::size_t PagesPerThread = 1;

// One page on its way: the cells read for it, then what a worker drew of it.
struct PageJob {
    explicit PageJob(PageCells c) : cells(std::move(c)) {}
    PageCells cells;
    std::unique_ptr<ParallelPages::DrawnPage> drawn;
    std::exception_ptr error;
    bool done = false;
};

// The threads and the pages queued for them. Stops and joins its threads when it goes, whatever
// is left in the queue.
class PaintingThreads final {
public:
    PaintingThreads(const PagePlan& plan, GridSource& grid, ParallelPages& parallel, int threads) {
        // Every worker is made on this thread before any thread starts: making one may open the
        // device's document.
        std::vector<std::unique_ptr<ParallelPages::Worker>> workers;
        for (int i = 0; i < threads; ++i)
            workers.push_back(parallel.worker());
        awake_ = workers.size();
        try {
            for (auto& worker : workers)
                threads_.emplace_back(
                    [this, &plan, &grid, w = std::shared_ptr<ParallelPages::Worker>(std::move(worker))] {
                        run(PagePainter(plan, grid, *w), *w);
                    });
        } catch (...) {
            stop();
            throw;
        }
    }
    ~PaintingThreads() { stop(); }
    PaintingThreads(const PaintingThreads&) = delete;
    PaintingThreads& operator=(const PaintingThreads&) = delete;

    // A thread is woken only when more pages wait than threads are awake to take them: each
    // wake-up costs the submitting thread a system call, and awake threads take the next page
    // as they finish theirs.
    void submit(const std::shared_ptr<PageJob>& job) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(job);
            if (queue_.size() > awake_ && awake_ < threads_.size()) {
                ++awake_;
                wake = true;
            }
        }
        if (wake)
            work_.notify_one();
    }
    bool done(const PageJob& job) {
        const std::lock_guard lock(mutex_);
        return job.done;
    }
    void wait(const PageJob& job) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return job.done; });
    }

private:
    void run(PagePainter painter, ParallelPages::Worker& worker) {
        for (;;) {
            std::shared_ptr<PageJob> job;
            {
                std::unique_lock lock(mutex_);
                while (!stop_ && queue_.empty()) {
                    --awake_;
                    work_.wait(lock); // whoever wakes it counts it awake again
                }
                if (stop_)
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                painter.paint(job->cells);
                job->drawn = worker.takePage();
            } catch (...) {
                job->error = std::current_exception();
                // Whatever the failed page left on the worker is not the next page's.
                try {
                    worker.takePage();
                } catch (...) {
                }
            }
            job->cells = PageCells();
            {
                const std::lock_guard lock(mutex_);
                job->done = true;
            }
            finished_.notify_all();
        }
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<std::shared_ptr<PageJob>> queue_;
    std::vector<std::thread> threads_;
    std::size_t awake_ = 0; // threads not waiting for work, or woken for it
    bool stop_ = false;
};

} // namespace

ParallelPainter::ParallelPainter(const PagePlan& plan, GridSource& grid, PageDevice& device, ParallelPages& parallel)
    : plan_(plan), grid_(grid), device_(device), parallel_(parallel) {}

void ParallelPainter::run(std::int32_t first, std::int32_t last, int threads,
                          const std::function<void(std::int32_t)>& pageStarted) {
    PaintingThreads painting(plan_, grid_, parallel_, std::max(1, threads));
    const std::size_t held = PagesPerThread * std::size_t(std::max(1, threads));
    std::deque<std::shared_ptr<PageJob>> inFlight; // in page order
    std::int32_t placed = 0;
    auto placeFront = [&] {
        const std::shared_ptr<PageJob> job = std::move(inFlight.front());
        inFlight.pop_front();
        painting.wait(*job);
        if (job->error)
            std::rethrow_exception(job->error);
        if (placed++ > 0)
            device_.newPage();
        parallel_.place(std::move(job->drawn));
    };
    for (std::int32_t n = first; n <= last; ++n) {
        if (pageStarted)
            pageStarted(n);
        auto job = std::make_shared<PageJob>(PageCells(plan_, grid_, n));
        painting.submit(job);
        inFlight.push_back(std::move(job));
        while (!inFlight.empty() && (inFlight.size() > held || painting.done(*inFlight.front())))
            placeFront();
    }
    while (!inFlight.empty())
        placeFront();
}

} // namespace zp
