#include "report/WrappedPainter.h"

#include "report/ColumnPages.h"
#include "report/PagePainter.h"
#include "report/WrappedRow.h"

#include <algorithm>
#include <utility>

namespace zp {

namespace {

// Jobs held per thread (blocks of rows or pages): enough that no thread waits for the next.
constexpr std::size_t JobsPerThread = 4;

} // namespace

// A block of rows to measure (count > 0), or a page to paint.
struct WrappedPainter::Job {
    PageCells cells;
    std::int32_t first = 0;
    std::int32_t count = 0;
    bool keep = false; // the block's cells come back to paint its pages from
    std::vector<std::int32_t> heights;
    std::unique_ptr<ParallelPages::MadePage> made;
    NumberFits numbers; // of a page: its numbers shown smaller or as marks
};

WrappedPainter::WrappedPainter(PagePlan& plan, GridSource& grid, ParallelPages& parallel, int threads)
    : plan_(plan)
    , grid_(grid)
    , parallel_(parallel)
    , paging_(plan.rows.room()) {
    // Every worker is made on this thread before any thread starts (making one may open the
    // device's document), and stays with the thread it is handed to.
    jobs_ = std::make_unique<Jobs>(
        std::max(1, threads), Jobs::Threads::Start::AllNow,
        [this]() -> Jobs::Threads::Runner {
            std::shared_ptr<ParallelPages::Worker> worker(parallel_.worker());
            auto painter = std::make_shared<PagePainter>(plan_, grid_, *worker);
            return [this, worker, painter](Job& job) {
                if (job.count > 0) {
                    PageCells cells = std::move(job.cells); // let go once measured, unless kept
                    job.heights = wrappedHeights(plan_, cells, job.first, job.count, *worker);
                    if (job.keep)
                        job.cells = std::move(cells);
                    return;
                }
                const PageCells cells = std::move(job.cells); // let go once painted, or once failed
                job.made = worker->make(painter->paint(cells));
                job.numbers = painter->takeNumberFits();
            };
        },
        JobsPerThread);
}

WrappedPainter::~WrappedPainter() = default;

NumberFits WrappedPainter::takeNumberFits() {
    return std::exchange(numbers_, NumberFits{});
}

bool WrappedPainter::paintsAsMeasured(const PagePlan& plan, const ReportOptions& options) {
    return plan.pageNumbers == ReportOptions::PageNumbers::PageN && options.fromPage == 0 &&
           options.toPage == 0 &&
           (plan.columnPageCount() == 1 || plan.pageOrder == ReportOptions::PageOrder::AcrossThenDown);
}

void WrappedPainter::measure() {
    measureAll(PageCells::Purpose::Heights, {});
    plan_.takeRows(paging_.pages());
}

void WrappedPainter::paint(std::int32_t first, std::int32_t last,
                           const std::function<void(std::int32_t)>& pageStarted) {
    const auto take = [this](Job& job) { this->take(job); };
    for (std::int32_t n = first; n <= last; ++n) {
        if (pageStarted)
            pageStarted(n);
        jobs_->submit(Job{PageCells(plan_, grid_, n), 0, 0, false, {}, nullptr, {}}, take);
    }
    jobs_->drain(take);
}

void WrappedPainter::paintAsMeasured(const std::function<void(std::int32_t)>& pageStarted) {
    keepCells_ = true;
    plan_.pagesCounted = false;
    measureAll(PageCells::Purpose::Painting, pageStarted);
    plan_.takeRows(paging_.pages());
    plan_.pagesCounted = true;
}

void WrappedPainter::measureAll(PageCells::Purpose purpose,
                                const std::function<void(std::int32_t)>& pageStarted) {
    const auto take = [this](Job& job) { this->take(job); };
    // Pages become known as blocks are taken back; they are handed over between submissions,
    // never from inside one.
    const auto handOver = [&] {
        while (!ready_.empty()) {
            Job page = std::move(*ready_.front());
            ready_.pop_front();
            if (pageStarted)
                pageStarted(page.cells.page());
            jobs_->submit(std::move(page), take);
        }
    };
    for (std::int32_t first = 0; first < plan_.rowCount; first += WrappedRowsPerBlock) {
        const std::int32_t count = std::min(WrappedRowsPerBlock, plan_.rowCount - first);
        jobs_->submit(
            Job{PageCells(plan_, grid_, first, count, purpose), first, count, keepCells_, {}, nullptr, {}},
            take);
        handOver();
    }
    // The blocks still on their way, then the pages they complete, the last one too.
    while (true) {
        jobs_->drain(take);
        if (keepCells_)
            readyDonePages(true);
        if (ready_.empty())
            break;
        handOver();
    }
}

void WrappedPainter::take(Job& job) {
    if (job.count == 0) {
        parallel_.place(std::move(job.made));
        numbers_.add(job.numbers);
        return;
    }
    for (const std::int32_t height : job.heights)
        paging_.add(height);
    if (!job.keep)
        return;
    kept_.push_back(KeptBlock{job.first, job.count, std::move(job.cells).release()});
    readyDonePages(false);
}

void WrappedPainter::readyDonePages(bool all) {
    const RowPages& pages = paging_.pages();
    const std::int32_t known =
        all && paging_.rowsAdded() == plan_.rowCount ? pages.count() : paging_.pagesDone();
    const std::int32_t across = plan_.columnPageCount();
    const std::size_t columns = plan_.columns.size();
    // Blocks hold WrappedRowsPerBlock rows each from row 0, the last one perhaps fewer.
    const PageCells::KeptCell kept = [this, columns](std::int32_t row,
                                                     std::size_t column) -> PageCells::Cell& {
        const std::int32_t since = row - kept_.front().first;
        KeptBlock& block = kept_[std::size_t(since / WrappedRowsPerBlock)];
        return block.cells[std::size_t(row - block.first) * columns + column];
    };
    while (rowPagesHanded_ < known) {
        const std::int32_t rowPage = ++rowPagesHanded_;
        for (std::int32_t c = 0; c < across; ++c) {
            PageBands bands = plan_.rowPage(rowPage, pages);
            bands.columnPage = c;
            bands.number = layout::pageNumber(PagePlace{rowPage, c}, rowPage, across, plan_.pageOrder);
            const auto taking = c + 1 == across ? PageCells::Taking::Move : PageCells::Taking::Copy;
            auto job = std::make_unique<Job>();
            job->cells = PageCells(plan_, bands, pages, kept, taking);
            ready_.push_back(std::move(job));
        }
        // The blocks whose rows are all on pages handed over now: let them go.
        const RowPage r = pages.page(rowPage);
        while (!kept_.empty() && kept_.front().first + kept_.front().count <= r.firstRow + r.rowCount)
            kept_.pop_front();
    }
}

} // namespace zp
