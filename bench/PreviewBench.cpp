// zp_bench_preview: the print preview of a large grid against printing the same report to the
// "Save as PDF" printer. Each measured run is a fresh child process (the program runs itself with
// --child print|preview), so its peak memory is its own; runs alternate, print then preview.
//
//   print:   the report on the PDF printer, until the file is written.
//   preview: the report drawn into memory by the same printer, the preview window opened on it,
//            until its first page is rendered and painted ("first page"); then End, until the
//            last page is rendered and painted ("to last page").
// Targets: first page within 1.2 x the print, to last page under 200 ms. Exit status 1 when
// missed.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/SampleGrid.h"
#include "dialogs/PrintPreviewDialog.h"
#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "report/GridReport.h"
#include "report/NoPrinterDialogs.h"
#include "tests/support/QtPrinterProbe.h"

namespace {

using namespace zp;

const std::string Title = "Zorvane Print Demo";

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Report {
    explicit Report(const QString& folder) : device(folder), report(device, messages, dialogs) {
        device.setPrinter(PrinterInfo{QtPrinterDevice::PdfPrinterName});
        device.setJobName(Title);
    }
    QtPrinterDevice device;
    RecordingMessageBox messages;
    NoPrinterDialogs dialogs;
    GridReport report;
};

// Waits, processing events, until the view has rendered the page and painted since.
bool waitForPage(QPdfView& view, QPdfPageRenderer& renderer, int page, int timeoutMs) {
    bool rendered = false;
    const auto connection = QObject::connect(&renderer, &QPdfPageRenderer::pageRendered, &view,
                                             [&](int number) { rendered = rendered || number == page; });
    QElapsedTimer clock;
    clock.start();
    while (!rendered && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(connection);
    view.viewport()->repaint(); // the page drawn on screen, not only rendered
    return rendered;
}

int child(const std::string& mode, int rows) {
    MemoryGrid grid;
    sample::fillSampleGrid(grid, rows, sample::CellTexts::Sample);
    QTemporaryDir folder;
    Report r(folder.path());
    const long before = peakRssKb();

    QElapsedTimer clock;
    clock.start();
    if (mode == "print") {
        if (!r.report.printReport(grid, Title))
            return 2;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const QString file = test::QtPrinterProbe::lastSavedFile(r.device.printer());
        std::printf("print ms=%.1f bytes=%lld rss_kb=%ld grid_rss_kb=%ld\n", ms, QFileInfo(file).size(), peakRssKb(),
                    before);
        return 0;
    }
    const std::optional<QByteArray> pdf = r.device.preview([&] { return r.report.printReport(grid, Title); });
    if (!pdf)
        return 2;
    const double madeMs = double(clock.nsecsElapsed()) / 1e6;
    const qsizetype bytes = pdf->size();
    PrintPreviewDialog preview(*pdf, r.messages);
    preview.resize(900, 1000);
    preview.show();
    auto* view = preview.findChild<QPdfView*>(QStringLiteral("pdfView"));
    auto* renderer = view->findChild<QPdfPageRenderer*>();
    if (renderer == nullptr || !waitForPage(*view, *renderer, 0, 20000))
        return 3;
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;

    QElapsedTimer scroll;
    scroll.start();
    QTest::keyClick(view, Qt::Key_End);
    if (!waitForPage(*view, *renderer, preview.pageCount() - 1, 20000) || preview.currentPage() != preview.pageCount())
        return 4;
    const double lastMs = double(scroll.nsecsElapsed()) / 1e6;
    std::printf("preview ms=%.1f made_ms=%.1f last_ms=%.1f pages=%d bytes=%lld rss_kb=%ld grid_rss_kb=%ld\n",
                firstMs, madeMs, lastMs, preview.pageCount(), static_cast<long long>(bytes), peakRssKb(), before);
    return 0;
}

double field(const QString& line, const char* name) {
    const QString key = QString::fromLatin1(name) + QLatin1Char('=');
    for (const QString& part : line.split(QLatin1Char(' ')))
        if (part.startsWith(key))
            return part.mid(key.size()).toDouble();
    return -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int rows = 100000;
    int runs = 3;
    std::string childMode;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--child") == 0 && i + 1 < argc)
            childMode = argv[++i];
    }
    if (!childMode.empty()) {
        QApplication app(argc, argv);
        return child(childMode, rows);
    }

    QCoreApplication app(argc, argv);
    std::vector<double> print, first, last, made;
    QString printLine, previewLine;
    for (int run = 0; run < runs; ++run) {
        for (const char* mode : {"print", "preview"}) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::fromLatin1(mode), QStringLiteral("--rows"),
                     QString::number(rows)});
            if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                std::fprintf(stderr, "%s run failed (exit %d)\n", mode, p.exitCode());
                return 2;
            }
            const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            std::printf("  run %d %s\n", run + 1, qPrintable(line));
            if (std::strcmp(mode, "print") == 0) {
                print.push_back(field(line, "ms"));
                printLine = line;
            } else {
                first.push_back(field(line, "ms"));
                made.push_back(field(line, "made_ms"));
                last.push_back(field(line, "last_ms"));
                previewLine = line;
            }
        }
    }
    const double ratio = median(first) / median(print);
    const bool firstOk = ratio <= 1.2;
    const bool lastOk = median(last) < 200;
    std::printf("%d rows, %d pages, median of %d runs:\n", rows, int(field(previewLine, "pages")), runs);
    std::printf("  print to PDF printer  %8.1f ms  peak RSS %6.1f MB  (file %.1f MB)\n", median(print),
                field(printLine, "rss_kb") / 1024, field(printLine, "bytes") / 1048576);
    std::printf("  preview, first page   %8.1f ms  peak RSS %6.1f MB  (document in memory %.1f MB, made in %.1f ms)"
                "  = %.2f x print (target <= 1.2) %s\n",
                median(first), field(previewLine, "rss_kb") / 1024, field(previewLine, "bytes") / 1048576, median(made),
                ratio, firstOk ? "ok" : "MISSED");
    std::printf("  End, to last page     %8.1f ms  (target < 200) %s\n", median(last), lastOk ? "ok" : "MISSED");
    std::printf("  (the grid of %d rows alone: peak RSS %.1f MB)\n", rows, field(previewLine, "grid_rss_kb") / 1024);
    return firstOk && lastOk ? 0 : 1;
}
