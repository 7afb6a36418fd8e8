// What an application's table costs the engine: the demo's sample grid printed to a PDF in
// memory through the printer over a QPdfWriter (300 dpi, as an application sets one up), once
// from the in-memory grid and once from the same texts in a QStandardItemModel printed by
// printTable, next to the built-in "Save as PDF" printer on the report's own writer and to the
// built-in printers' drawing on Qt's writer (what "Save as PDF" wrote before it had its own).
// An application's QPrinter or QPdfWriter keeps Qt's writer, so the paint-device printer is
// measured against the built-in printers on that writer: batched per page as they are, it costs
// what they cost there. Target: printTable over the model in at most 1.15x "Save as PDF" on
// Qt's writer at 100,000 rows (medians of the repetitions); exit status 1 when missed. Run with
// --benchmark_enable_random_interleaving=true so that the four take turns under the same load.

#include "app/SampleGrid.h"
#include "bench/MedianReporter.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/devices/PaintDeviceCatalog.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "tests/support/QtPrinterProbe.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <ZorvanePrint/TablePrint.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    for (int c = 0; c < columns; ++c) {
        model->setHeaderData(c, Qt::Horizontal, QString::fromStdString(grid.columnHeader(c)));
        model->setHeaderData(c, Qt::Horizontal, QSize(grid.columnWidth(c), 20), Qt::SizeHintRole);
        for (int r = 0; r < rows; ++r) {
            auto* item = new QStandardItem(QString::fromStdString(grid.cellValue(r, c).toText()));
            const HorizontalAlign a = grid.cellAlign(r, c);
            item->setTextAlignment(a == align::Right    ? Qt::AlignRight
                                   : a == align::Center ? Qt::AlignHCenter
                                                        : Qt::AlignLeft);
            model->setItem(r, c, item);
        }
    }
    return model;
}

bool report(PrinterCatalog& device, GridComponent& grid) {
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    PrintCommand module(device, messages, dialogs);
    return module.printReport(grid, "Sample report");
}

void BM_BuiltInPdfPrinter(benchmark::State& state) {
    MemoryGrid& grid = sampleGrid(std::int32_t(state.range(0)));
    QTemporaryDir folder;
    QtPrinterCatalog device(folder.path());
    device.setPrinter(PrinterInfo{QtPrinterCatalog::PdfPrinterName});
    for (auto _ : state) {
        if (!report(device, grid))
            state.SkipWithError("the report failed");
        QFile::remove(test::QtPrinterProbe::lastSavedFile(device.printer()));
    }
}

// A QPdfWriter into memory on A4 without margins; print draws the report on it.
template <typename Print> void printOnWriter(benchmark::State& state, int dotsPerInch, Print&& print) {
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(dotsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        if (!print(writer))
            state.SkipWithError("the report failed");
        benchmark::DoNotOptimize(buffer.data().size());
    }
}

// "Save as PDF" as it drew before it had a writer of its own: the built-in printers' batched
// drawing on Qt's writer at the canvas's own 1440 dpi (the painter not scaled), the floor of
// every paint device an application gives the library, which keeps Qt's writer.
void BM_QtWriterSaveAsPdf(benchmark::State& state) {
    MemoryGrid& grid = sampleGrid(std::int32_t(state.range(0)));
    printOnWriter(state, 1440, [&](QPdfWriter& writer) {
        PaintDeviceCatalog device(writer, "Memory");
        return report(device, grid);
    });
}

void BM_PdfWriterMemoryGrid(benchmark::State& state) {
    MemoryGrid& grid = sampleGrid(std::int32_t(state.range(0)));
    printOnWriter(state, 300, [&](QPdfWriter& writer) {
        PaintDeviceCatalog device(writer, "Memory");
        return report(device, grid);
    });
}

void BM_PdfWriterModelGrid(benchmark::State& state) {
    // Built once: repetitions run the benchmark again and again.
    static std::map<std::int32_t, std::unique_ptr<QStandardItemModel>> models;
    auto& model = models[std::int32_t(state.range(0))];
    if (!model)
        model = sampleModel(std::int32_t(state.range(0)));
    printOnWriter(state, 300, [&](QPdfWriter& writer) {
        return printTable(*model, QStringLiteral("Sample report"), writer).succeeded();
    });
}

constexpr std::int64_t Rows = 100000;
BENCHMARK(BM_BuiltInPdfPrinter)->Arg(Rows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtWriterSaveAsPdf)->Arg(Rows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriterMemoryGrid)->Arg(Rows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriterModelGrid)->Arg(Rows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    zp::bench::MedianReporter reporter;
    reporter.runAll(argc, argv);
    const std::string rows = std::to_string(Rows);
    const std::string qtWriter = "BM_QtWriterSaveAsPdf/" + rows;
    const std::string builtIn = "BM_BuiltInPdfPrinter/" + rows;
    if (const double own = reporter.ratio(qtWriter, builtIn); own > 0.0)
        std::printf(
            "INFO  \"Save as PDF\" on Qt's writer: %.3fx \"Save as PDF\" on the report's own writer\n", own);
    if (const double memory = reporter.ratio("BM_PdfWriterMemoryGrid/" + rows, qtWriter); memory > 0.0)
        std::printf("INFO  the in-memory grid through the paint-device printer: %.3fx \"Save as PDF\" on "
                    "Qt's writer\n",
                    memory);
    if (const double own = reporter.ratio("BM_PdfWriterModelGrid/" + rows, builtIn); own > 0.0)
        std::printf("INFO  printTable over a model: %.3fx \"Save as PDF\" on the report's own writer\n", own);
    const double ratio = reporter.ratio("BM_PdfWriterModelGrid/" + rows, qtWriter);
    if (ratio <= 0.0)
        return 0; // a filter left one of them out: nothing to compare
    const bool ok = ratio <= 1.15;
    std::printf("%s  printTable over a model: %lld rows in %.3fx the time of \"Save as PDF\" on Qt's writer "
                "(target <= 1.15x)\n",
                ok ? "PASS" : "FAIL", static_cast<long long>(Rows), ratio);
    return ok ? 0 : 1;
}
