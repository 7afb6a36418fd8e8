// What an application's table costs the engine: the demo's sample grid printed to a PDF in
// memory through the printer over a QPdfWriter, once from the in-memory grid and once from the
// same texts in a QStandardItemModel read through ModelGrid, next to the built-in "Save as PDF"
// printer. The ratios show the cost of the model adapter and of the paint-device printer.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "app/SampleGrid.h"
#include "platform/models/ModelGrid.h"
#include "platform/printing/PagedPrinterDevice.h"
#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "report/modZorvanePrint.h"
#include "report/NoPrinterDialogs.h"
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
    NoPrinterDialogs dialogs;
    modZorvanePrint module(device, messages, dialogs);
    return module.printGridReport(grid, "Sample report");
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

void printOnWriter(benchmark::State& state, GridComponent& grid) {
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300); // as "Save as PDF"
        writer.setPageSize(QPageSize(QPageSize::A4));
        PagedPrinterDevice device(writer, "Memory");
        if (!report(device, grid))
            state.SkipWithError("the report failed");
        benchmark::DoNotOptimize(buffer.data().size());
    }
}

void BM_PdfWriterMemoryGrid(benchmark::State& state) {
    printOnWriter(state, sampleGrid(std::int32_t(state.range(0))));
}

void BM_PdfWriterModelGrid(benchmark::State& state) {
    const auto model = sampleModel(std::int32_t(state.range(0)));
    ModelGrid grid(*model);
    printOnWriter(state, grid);
}

BENCHMARK(BM_BuiltInPdfPrinter)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriterMemoryGrid)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriterModelGrid)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
