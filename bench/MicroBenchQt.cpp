// Text measurement and drawing on the Qt printer catalog's "Save as PDF" printer, next to what Qt does
// for a bare program: QFontMetricsF on a prepared font, QTextLayout, QPainter::drawText.

#include "app/SampleGrid.h"
#include "bench/PdfDeviceSettings.h"
#include "platform/core/Colour.h"
#include "platform/devices/QtPrinterCatalog.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zp;
using namespace zp::bench;
using namespace zp::sample;

// Distinct texts, more than the device keeps shaped, so every measurement is a real one.
const std::vector<std::string>& sampleTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (int r = 1; r <= 1000; ++r) {
            t.push_back(sampleText(r % 2 == 0 ? "Description" : "Phone Mobile", r));
        }
        return t;
    }();
    return texts;
}

struct PdfPrinter {
    QTemporaryDir folder;
    QtPrinterCatalog device{folder.path()};
    PdfPrinter() { device.setPrinter(PrinterInfo{QtPrinterCatalog::PdfPrinterName}); }
    Printer& printer() { return device.printer(); }
};

void BM_DeviceTextWidth(benchmark::State& state) {
    PdfPrinter pdf;
    Printer& printer = pdf.printer();
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(printer.textWidth(texts[i++ % texts.size()], {}));
    }
}
BENCHMARK(BM_DeviceTextWidth);

// The same text again: the device keeps what it measured last.
void BM_DeviceTextWidthSameText(benchmark::State& state) {
    PdfPrinter pdf;
    Printer& printer = pdf.printer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(printer.textWidth("Description 07", {}));
    }
}
BENCHMARK(BM_DeviceTextWidthSameText);

// Bold switched on and off between measurements: the fonts are prepared once, so this costs what
// BM_DeviceTextWidth costs.
void BM_DeviceTextWidthBoldToggled(benchmark::State& state) {
    PdfPrinter pdf;
    Printer& printer = pdf.printer();
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const TextFont font{10.0f, (i & 1) != 0, false};
        benchmark::DoNotOptimize(printer.textWidth(texts[i++ % texts.size()], font));
    }
}
BENCHMARK(BM_DeviceTextWidthBoldToggled);

void BM_DeviceTextHeight(benchmark::State& state) {
    PdfPrinter pdf;
    Printer& printer = pdf.printer();
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(printer.textHeight(texts[i++ % texts.size()], {}));
    }
}
BENCHMARK(BM_DeviceTextHeight);

// A note of range(0) characters: what one measurement of the fitting loop costs.
void BM_DeviceTextWidthLong(benchmark::State& state) {
    PdfPrinter pdf;
    Printer& printer = pdf.printer();
    std::string note;
    while (note.size() < static_cast<std::size_t>(state.range(0))) {
        note += longNote();
    }
    note.resize(static_cast<std::size_t>(state.range(0)));
    // Sixteen lengths in turn, more than the device keeps shaped, so every measurement is new.
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            printer.textWidth(std::string_view(note).substr(0, note.size() - (i++ % 16)), {}));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeviceTextWidthLong)->Arg(100)->Arg(1000)->Arg(10000);

// Qt's floor for one measurement: QFontMetricsF on a prepared font.
void BM_QtFontMetricsWidth(benchmark::State& state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(pdfDeviceSettings().dotsPerInch);
    const QFont font = deviceFont(10, false, false, &writer);
    const QFontMetricsF metrics(font, &writer);
    std::vector<QString> texts;
    for (const std::string& t : sampleTexts()) {
        texts.push_back(QString::fromStdString(t));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(metrics.horizontalAdvance(texts[i++ % texts.size()]));
    }
}
BENCHMARK(BM_QtFontMetricsWidth);

// What the device does per new text: a QTextLayout, its width and its glyph runs.
void BM_QtTextLayoutGlyphRuns(benchmark::State& state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(pdfDeviceSettings().dotsPerInch);
    const QFont font = deviceFont(10, false, false, &writer);
    std::vector<QString> texts;
    for (const std::string& t : sampleTexts()) {
        texts.push_back(QString::fromStdString(t));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        QTextLayout layout(texts[i++ % texts.size()], font, &writer);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        benchmark::DoNotOptimize(line.horizontalAdvance());
        benchmark::DoNotOptimize(layout.glyphRuns());
    }
}
BENCHMARK(BM_QtTextLayoutGlyphRuns);

// One row cell the way the report draws it on the device: measure, place, box, print into the
// page's record; the record rendered every 45 rows of six cells.
void BM_DeviceCell(benchmark::State& state) {
    PdfPrinter pdf;
    Printer& printer = pdf.printer();
    const auto& texts = sampleTexts();
    const TextFont font{};
    std::size_t i = 0;
    PageRecord page;
    for (auto _ : state) {
        const std::string& text = texts[i % texts.size()];
        const float row = static_cast<float>((i / 6) % 45);
        const float left = 720.0f + static_cast<float>(i % 6) * 1700.0f;
        const float w = printer.textWidth(text, font);
        const float h = printer.textHeight(text, font);
        page.outline({left, row * 360, left + 1700, row * 360 + 360}, colour::rgb(1, 0, 0));
        page.text(left + (1700 - w) / 2, row * 360 + (360 - h) / 2, text, font);
        if (++i % 270 == 0) {
            printer.render(std::exchange(page, PageRecord()));
        }
    }
    printer.abandon();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceCell);

// The same cell in a bare program: drawRect and drawText on QPdfWriter.
void BM_BareCell(benchmark::State& state) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("bare.pdf")));
    file.open(QIODevice::WriteOnly);
    const PdfDeviceSettings settings = pdfDeviceSettings();
    QPdfWriter writer(&file);
    writer.setResolution(settings.dotsPerInch);
    writer.setPageLayout(settings.layout);
    QPainter painter(&writer);
    const QFont font = deviceFont(10, false, false, &writer);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &writer);
    std::vector<QString> texts;
    for (const std::string& t : sampleTexts()) {
        texts.push_back(QString::fromStdString(t));
    }
    const QPen rule(QColor(1, 0, 0), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const QPen black(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    std::size_t i = 0;
    for (auto _ : state) {
        const double row = static_cast<double>((i / 6) % 45);
        const double left = 600.0 + static_cast<double>(i % 6) * 1416.0;
        painter.setPen(rule);
        painter.drawRect(QRectF(left + 0.5, row * 300 + 0.5, 1416.0, 300.0));
        painter.setPen(black);
        painter.drawText(QPointF(left + 200, row * 300 + 50 + metrics.ascent()), texts[i % texts.size()]);
        if (++i % 270 == 0) {
            writer.newPage();
        }
    }
    painter.end();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCell);

} // namespace
