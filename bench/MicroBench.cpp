// zp_bench_micro: Google Benchmark timings of the report's parts. The fitting loop and the
// column plan run on devices that draw nothing (their own cost, and how often they measure);
// text measurement runs on the Qt printers ("Save as PDF"), next to the bare QFontMetricsF it builds on.

#include "app/SampleGrid.h"
#include "bench/CountingPrinterCatalog.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zp;
using namespace zp::bench;
using namespace zp::sample;

std::string noteOf(std::size_t length) {
    std::string note = "Long note: ";
    while (note.size() < length) {
        note += longNote();
    }
    note.resize(length);
    return note;
}

// The sample's columns and one row whose Description holds a note of the given length.
void fillLongCellGrid(MemoryGrid& grid, std::size_t length) {
    addSampleColumns(grid, FittedDescriptionWidth);
    grid.setRowCount(1);
    grid.setCellValue(0, grid.columnCount() - 1, CellValue::text(noteOf(length)));
}

// One row of the sample whose Description holds a note of range(0) characters, on the recording
// device; counts the measurements of that cell.
void BM_FitLongCell(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    MemoryGrid grid;
    fillLongCellGrid(grid, length);
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    long measured = 0;
    for (auto _ : state) {
        RecordingPrinterCatalog device;
        PrintCommand report(device, messages, dialogs);
        benchmark::DoNotOptimize(report.printReport(grid, ""));
        state.PauseTiming();
        measured = 0;
        for (const std::string& line : device.log()) {
            measured +=
                line.rfind("TextWidth \"Long note", 0) == 0 || line.rfind("TextHeight \"Long note", 0) == 0;
        }
        state.ResumeTiming();
    }
    state.counters["measurements"] = static_cast<double>(measured);
}
BENCHMARK(BM_FitLongCell)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

// The same fitting on the counting device, which costs next to nothing: the engine's own share.
void BM_FitLongCellCounting(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    MemoryGrid grid;
    fillLongCellGrid(grid, length);
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    CountingPrinterCatalog device;
    PrintCommand report(device, messages, dialogs);
    for (auto _ : state) {
        device.resetCounts();
        benchmark::DoNotOptimize(report.printReport(grid, ""));
    }
    // Per report: the title, captions and footer are measured too.
    state.counters["widthsPerReport"] = static_cast<double>(device.counts().textWidth);
    state.counters["bytesMeasured"] = static_cast<double>(device.counts().measuredBytes);
}
BENCHMARK(BM_FitLongCellCounting)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

// Whole reports of the sample on the counting device: the engine's cost per row without any
// drawing, and how often it measures and changes fonts.
void BM_EngineRows(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(0));
    MemoryGrid grid;
    fillSampleGrid(grid, rows, CellTexts::Sample);
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    CountingPrinterCatalog device;
    PrintCommand report(device, messages, dialogs);
    for (auto _ : state) {
        device.resetCounts();
        benchmark::DoNotOptimize(report.printReport(grid, "Zorvane Print Demo"));
    }
    const auto& k = device.counts();
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["widthsPerCell"] = static_cast<double>(k.textWidth) / (6.0 * rows);
    state.counters["heightsPerCell"] = static_cast<double>(k.textHeight) / (6.0 * rows);
    state.counters["fontChanges"] = static_cast<double>(k.fontChanges);
}
BENCHMARK(BM_EngineRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The column plan: range(0) columns, no rows (the plan scans up to columns^2 positions).
void BM_ColumnPlan(benchmark::State& state) {
    const auto columns = static_cast<std::int32_t>(state.range(0));
    MemoryGrid grid;
    for (std::int32_t c = 1; c <= columns; ++c) {
        std::string key = "C";
        key += std::to_string(c);
        grid.addColumn(key, key, std::int16_t{40});
    }
    // Displayed in reverse, so every position is found at the far end of its scan.
    for (std::int32_t c = 0; c < columns; ++c) {
        grid.setColumnPosition(c, columns - 1 - c);
    }
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    CountingPrinterCatalog device;
    PrintCommand report(device, messages, dialogs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(report.printReport(grid, ""));
    }
}
BENCHMARK(BM_ColumnPlan)->Arg(6)->Arg(60)->Arg(600)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The Qt device benchmarks (MicroBenchQt.cpp) need fonts, hence a GUI application.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
