// What an application's table costs the engine: the demo's sample grid printed to a PDF in
// memory through the printer over a QPdfWriter, once from the in-memory grid and once from the
// same texts in a QStandardItemModel printed by printTable, next to the built-in "Save as PDF"
// printer. The ratios show the cost of the model adapter and of the paint-device printer.
// Target: the model through the paint-device printer in at most 1.15x the built-in printer's
// time at 100,000 rows (medians of the repetitions); exit status 1 when missed. Run with
// --benchmark_enable_random_interleaving=true so that the three take turns under the same load.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/SampleGrid.h"
#include "bench/MedianReporter.h"
#include <ZorvanePrint/TablePrint.h>

#include "platform/printing/PagedPrinterDevice.h"
#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "tests/support/QtPrinterProbe.h"

namespace {

using namespace zp;

MemoryGrid& sampleGrid(std::int32_t rows) {
    static std::map<std::int32_t, std::unique_ptr<MemoryGrid>> grids;
    auto& grid = grids[rows];
    if (!grid) {
        grid = std::make_unique<MemoryGrid>();
        sample::fillSampleGrid(*grid, rows, sample::CellTexts::Sample);
    }
    return *grid;
}

// The sample grid's columns, widths, alignments and texts as a model.
std::unique_ptr<QStandardItemModel> sampleModel(std::int32_t rows) {
    MemoryGrid& grid = sampleGrid(rows);
    const int columns = grid.columnCount();
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int c = 1; c <= columns; ++c) {
        model->setHeaderData(c - 1, Qt::Horizontal, QString::fromStdString(grid.columnHeader(c)));
        model->setHeaderData(c - 1, Qt::Horizontal, QSize(grid.columnWidth(c), 20), Qt::SizeHintRole);
        for (int r = 1; r <= rows; ++r) {
            auto* item = new QStandardItem(QString::fromStdString(grid.cellValue(r, c).toText()));
            const HorizontalAlign a = grid.cellAlign(r, c);
            item->setTextAlignment(a == align::Right ? Qt::AlignRight : a == align::Center ? Qt::AlignHCenter
                                                                                             : Qt::AlignLeft);
            model->setItem(r - 1, c - 1, item);
        }
    }
    return model;
}

bool report(PrinterDevice& device, GridComponent& grid) {
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    PrintCommand module(device, messages, dialogs);
    return module.printReport(grid, "Sample report");
}

void BM_BuiltInPdfPrinter(benchmark::State& state) {
    MemoryGrid& grid = sampleGrid(std::int32_t(state.range(0)));
    QTemporaryDir folder;
    QtPrinterDevice device(folder.path());
    device.setPrinter(PrinterInfo{QtPrinterDevice::PdfPrinterName});
    for (auto _ : state) {
        if (!report(device, grid))
            state.SkipWithError("the report failed");
        QFile::remove(test::QtPrinterProbe::lastSavedFile(device.printer()));
    }
}

// A QPdfWriter into memory, set up as "Save as PDF" is; print draws the report on it.
template <typename Print> void printOnWriter(benchmark::State& state, Print&& print) {
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        if (!print(writer))
            state.SkipWithError("the report failed");
        benchmark::DoNotOptimize(buffer.data().size());
    }
}

void BM_PdfWriterMemoryGrid(benchmark::State& state) {
    MemoryGrid& grid = sampleGrid(std::int32_t(state.range(0)));
    printOnWriter(state, [&](QPdfWriter& writer) {
        PagedPrinterDevice device(writer, "Memory");
        return report(device, grid);
    });
}

void BM_PdfWriterModelGrid(benchmark::State& state) {
    // Built once: repetitions run the benchmark again and again.
    static std::map<std::int32_t, std::unique_ptr<QStandardItemModel>> models;
    auto& model = models[std::int32_t(state.range(0))];
    if (!model)
        model = sampleModel(std::int32_t(state.range(0)));
    printOnWriter(state, [&](QPdfWriter& writer) {
        return printTable(*model, QStringLiteral("Sample report"), writer).succeeded();
    });
}

constexpr std::int64_t Rows = 100000;
BENCHMARK(BM_BuiltInPdfPrinter)->Arg(Rows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriterMemoryGrid)->Arg(Rows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriterModelGrid)->Arg(Rows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    zp::bench::MedianReporter reporter;
    reporter.runAll(argc, argv);
    const std::string builtIn = "BM_BuiltInPdfPrinter/" + std::to_string(Rows);
    if (const double memory = reporter.ratio("BM_PdfWriterMemoryGrid/" + std::to_string(Rows), builtIn); memory > 0.0)
        std::printf("INFO  the in-memory grid through the paint-device printer: %.3fx \"Save as PDF\"\n", memory);
    const double ratio = reporter.ratio("BM_PdfWriterModelGrid/" + std::to_string(Rows), builtIn);
    if (ratio <= 0.0)
        return 0; // a filter left one of them out: nothing to compare
    const bool ok = ratio <= 1.15;
    std::printf("%s  printTable over a model: %lld rows in %.3fx the time of \"Save as PDF\" (target <= 1.15x)\n",
                ok ? "PASS" : "FAIL", static_cast<long long>(Rows), ratio);
    return ok ? 0 : 1;
}
