// zp_bench_preview: the print preview of a large grid, as File > Print Preview makes it. Each
// measured run is a fresh child process (the program runs itself with --child), so that its peak
// memory is its own.
//
//   first page: from the command (the grid already built) until the preview's first page is
//               painted on the screen;
//   to last page: End pressed, until the last page is painted;
//   memory: the run's resident memory once the last page was shown, less its resident memory
//            once the grid was built (the grid's own peak while it is filled outdoes the
//            preview's, so peaks would hide it).
//   with --wrap, the report's texts wrapped (TextOverflow::Wrap): the preview lays it out from
//   the top, so the first page waits only for its own rows; "counted" is how long, from the
//   command, until every row was measured and the pages counted, which the preview does while it
//   waits for its user (End is pressed after that).
// Targets, for every number of rows given: first page within 200 ms, to last page under 100 ms,
// memory growth under 30 MiB. Exit status 1 when one is missed.

#include "app/SampleGrid.h"
#include "dialogs/PageView.h"
#include "dialogs/PrintPreviewDialog.h"
#include "dialogs/ReportPreview.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zp;

const std::string Title = "Zorvane Print Demo";
constexpr double FirstPageTargetMs = 200;
constexpr double LastPageTargetMs = 100;
constexpr double GrowthTargetMiB = 30;

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// The preview's pages, noting which were painted.
class WatchedPages final : public PreviewPages {
public:
    explicit WatchedPages(std::unique_ptr<PreviewPages> pages)
        : pages_(std::move(pages)) {}
    int pageCount() const override { return pages_->pageCount(); }
    QSizeF pageSize() const override { return pages_->pageSize(); }
    void paintPage(int index, QPainter& painter) override {
        pages_->paintPage(index, painter);
        painted_.push_back(index);
    }
    bool counted() const override { return pages_->counted(); }
    void layOutMore() override { pages_->layOutMore(); }
    bool painted(int index) const {
        return std::find(painted_.begin(), painted_.end(), index) != painted_.end();
    }

private:
    std::unique_ptr<PreviewPages> pages_;
    std::vector<int> painted_;
};

// Processes events until the page was painted on the screen.
bool waitForPage(const WatchedPages& pages, PageView& view, int index) {
    QElapsedTimer clock;
    clock.start();
    while (!pages.painted(index) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!pages.painted(index))
            view.viewport()->repaint();
    }
    return pages.painted(index);
}

int child(int rows, bool wrapped) {
    MemoryGrid grid;
    sample::fillSampleGrid(grid, rows, sample::CellTexts::Sample);
    QTemporaryDir folder;
    QtPrinterCatalog device(folder.path());
    device.setPrinter(PrinterInfo{QtPrinterCatalog::PdfPrinterName});
    device.setJobName(Title);
    RecordingMessageBox messages;
    const long before = residentKb();

    QElapsedTimer clock;
    clock.start();
    ReportOptions options = windowReport();
    if (wrapped)
        options.textOverflow = ReportOptions::TextOverflow::Wrap;
    std::unique_ptr<PreviewPages> made = previewReport(device, grid, Title, options);
    if (!made)
        return 2;
    auto watched = std::make_unique<WatchedPages>(std::move(made));
    WatchedPages& pages = *watched;
    PrintPreviewDialog preview(std::move(watched), messages);
    preview.resize(900, 1000);
    preview.show();
    auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
    if (view == nullptr || !waitForPage(pages, *view, 0))
        return 3;
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    while (!pages.counted() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double countedMs = double(clock.nsecsElapsed()) / 1e6;

    QElapsedTimer jump;
    jump.start();
    QTest::keyClick(view, Qt::Key_End);
    const int last = preview.pageCount() - 1;
    if (!waitForPage(pages, *view, last) || preview.currentPage() != preview.pageCount())
        return 4;
    const double lastMs = double(jump.nsecsElapsed()) / 1e6;
    std::printf("first_ms=%.1f last_ms=%.1f pages=%d rss_kb=%ld grid_rss_kb=%ld counted_ms=%.1f\n", firstMs,
                lastMs, preview.pageCount(), residentKb(), before, countedMs);
    return messages.messages().empty() ? 0 : 5;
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
    std::vector<int> rowCounts{100000, 1000000};
    int runs = 3;
    int childRows = 0;
    bool wrapped = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wrap") == 0)
            wrapped = true;
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            rowCounts.clear();
            for (const QString& n : QString::fromLatin1(argv[++i]).split(QLatin1Char(',')))
                rowCounts.push_back(n.toInt());
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--child") == 0 && i + 1 < argc) {
            childRows = std::atoi(argv[++i]);
        }
    }
    if (childRows > 0) {
        QApplication app(argc, argv);
        return child(childRows, wrapped);
    }

    QCoreApplication app(argc, argv);
    int missed = 0;
    for (const int rows : rowCounts) {
        std::vector<double> first, last, growth, counted;
        QString line;
        for (int run = 0; run < runs; ++run) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--child"), QString::number(rows)} +
                        (wrapped ? QStringList{QStringLiteral("--wrap")} : QStringList{}));
            if (!p.waitForFinished(900000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                std::fprintf(stderr, "preview of %d rows failed (exit %d)\n", rows, p.exitCode());
                return 2;
            }
            line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            std::printf("  %d rows, run %d: %s\n", rows, run + 1, qPrintable(line));
            first.push_back(field(line, "first_ms"));
            last.push_back(field(line, "last_ms"));
            growth.push_back((field(line, "rss_kb") - field(line, "grid_rss_kb")) / 1024);
            counted.push_back(field(line, "counted_ms"));
        }
        const bool firstOk = median(first) <= FirstPageTargetMs;
        const bool lastOk = median(last) < LastPageTargetMs;
        const bool growthOk = median(growth) < GrowthTargetMiB;
        missed += firstOk && lastOk && growthOk ? 0 : 1;
        std::printf("%d rows, %d pages, median of %d runs (the grid alone: %.1f MiB):\n", rows,
                    int(field(line, "pages")), runs, field(line, "grid_rss_kb") / 1024);
        std::printf("  %s  first page shown   %8.1f ms   (target <= %.0f ms)\n", firstOk ? "PASS" : "FAIL",
                    median(first), FirstPageTargetMs);
        std::printf("  %s  End, to last page  %8.1f ms   (target < %.0f ms)\n", lastOk ? "PASS" : "FAIL",
                    median(last), LastPageTargetMs);
        std::printf("  %s  memory over the grid %6.1f MiB  (target < %.0f MiB)\n", growthOk ? "PASS" : "FAIL",
                    median(growth), GrowthTargetMiB);
        if (wrapped)
            std::printf("  INFO  pages counted     %8.1f ms   (laid out while the preview waits)\n",
                        median(counted));
    }
    return missed == 0 ? 0 : 1;
}
