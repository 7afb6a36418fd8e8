// zp_bench_range: what a range of pages costs. Ten pages from the middle of the sample report,
// printed as "Save as PDF" prints, from a report of 10,000 rows and from one of 1,000,000 rows, next to
// the whole of the smaller report. Only the range's pages are drawn and only their rows read, so
// the ten pages cost the same whatever the report's size.
// Target: the ten pages of the 1,000,000-row report in at most 1.5x the time of the ten pages of
// the 10,000-row one (medians of the repetitions); exit status 1 when missed.

#include "app/SampleGrid.h"
#include "bench/MedianReporter.h"
#include "platform/core/GridComponentSource.h"
#include "platform/devices/PaintDeviceCatalog.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "report/GridReport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <ZorvanePrint/ReportOptions.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace zp;

constexpr std::int64_t SmallRows = 10000;
constexpr std::int64_t LargeRows = 1000000;
constexpr int RangePages = 10;

MemoryGrid& sampleGrid(std::int64_t rows) {
    static std::map<std::int64_t, std::unique_ptr<MemoryGrid>> grids;
    auto& grid = grids[rows];
    if (!grid) {
        grid = std::make_unique<MemoryGrid>();
        sample::fillSampleGrid(*grid, std::int32_t(rows), sample::CellTexts::Sample);
    }
    return *grid;
}

// The report into a PDF in memory (a QPdfWriter set up as "Save as PDF" is, through the
// paint-device printer, so that no disk is waited for): the ten pages from the middle, or every
// page.
bool print(MemoryGrid& grid, bool range, std::int64_t rows) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    PaintDeviceCatalog device(writer, "Memory");
    GridComponentSource source(grid);
    ReportOptions options;
    if (range) {
        // 42 rows to a page: the middle of the report.
        options.fromPage = int(rows / 42 / 2);
        options.toPage = options.fromPage + RangePages - 1;
    }
    try {
        printGridReport(source, "Sample report", device.printer(), options);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

void printPages(benchmark::State& state, bool range) {
    MemoryGrid& grid = sampleGrid(state.range(0));
    for (auto _ : state)
        if (!print(grid, range, state.range(0)))
            state.SkipWithError("the report failed");
}

void BM_TenPages(benchmark::State& state) {
    printPages(state, true);
}
void BM_WholeReport(benchmark::State& state) {
    printPages(state, false);
}

BENCHMARK(BM_TenPages)->Arg(SmallRows)->Arg(LargeRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReport)->Arg(SmallRows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Fonts loaded once before anything is timed, on rows of neither report's range.
    if (!print(sampleGrid(2000), false, 2000))
        return 2;
    zp::bench::MedianReporter reporter;
    reporter.runAll(argc, argv);
    const std::string small = "BM_TenPages/" + std::to_string(SmallRows);
    if (const double part = reporter.ratio(small, "BM_WholeReport/" + std::to_string(SmallRows)); part > 0.0)
        std::printf("INFO  ten pages of %lld rows cost %.3fx the whole report of those rows\n",
                    static_cast<long long>(SmallRows), part);
    const double ratio = reporter.ratio("BM_TenPages/" + std::to_string(LargeRows), small);
    if (ratio <= 0.0)
        return 0; // a filter left one of them out: nothing to compare
    const bool ok = ratio <= 1.5;
    std::printf(
        "%s  a range costs its pages: ten pages of %lld rows in %.3fx the time of ten pages of %lld rows "
        "(target <= 1.5x)\n",
        ok ? "PASS" : "FAIL", static_cast<long long>(LargeRows), ratio, static_cast<long long>(SmallRows));
    return ok ? 0 : 1;
}
