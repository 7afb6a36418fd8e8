#include "platform/core/ErrorNumbers.h"
#include "platform/core/GridComponentSource.h"
#include "platform/core/ThreadTestSeam.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "report/GridReport.h"
#include "tests/support/FailureNumber.h"
#include "tests/support/Watchdog.h"

#include <QTest>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using zp::CellValue;
using zp::MemoryGrid;
using zp::RecordingPrinterCatalog;
using zp::ReportOptions;

// Lets the options travel as a test-data column: addColumn and QFETCH carry values in a QVariant.
// The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(ReportOptions)

namespace {

// Three columns, each cell's text naming its row; every seventh description too long for its cell.
void fill(MemoryGrid& grid, int rows) {
    grid.addColumn("id", "ID", 40);
    grid.addColumn("name", "Name", 90);
    grid.addColumn("note", "Note", 120);
    grid.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const int n = r + 1; // the row's number in its texts
        grid.setCellValue(r, 0, CellValue::integer(n));
        grid.setCellValue(r, 1, CellValue::text("Name " + std::to_string(n)));
        grid.setCellValue(r, 2,
                          CellValue::text(n % 7 == 0
                                              ? "a note far too long for its cell, row " + std::to_string(n)
                                              : "note " + std::to_string(n)));
    }
}

// Cell styles and alignments that change from row to row, as a model's roles may.
enum class Styled { No, Yes };
void styleRows(MemoryGrid& grid) {
    const zp::HorizontalAlign aligns[] = {zp::align::Left, zp::align::Center, zp::align::Right};
    for (int r = 0; r < grid.rowCount(); ++r) {
        const int n = r + 1;
        zp::CellStyle style;
        style.bold = n % 2 == 0;
        style.italic = n % 3 == 0;
        style.underline = n % 5 == 0;
        if (n % 4 == 0)
            style.foreground = zp::colour::rgb(0, 0, 192);
        if (n % 6 == 0)
            style.background = zp::colour::rgb(224, 240, 255);
        grid.setCellStyle(r, 1, style);
        grid.setCellAlign(r, 2, aligns[n % 3]);
    }
}

// An empty failure means the report succeeded; the log is filled either way, so a failed print can
// be inspected too.
struct Printed {
    std::optional<zp::Failure> failure;
    std::vector<std::string> log;
};

Printed print(MemoryGrid& grid, RecordingPrinterCatalog& device, const ReportOptions& options = {},
              const zp::ReportProgress& progress = {}) {
    zp::GridComponentSource source(grid);
    Printed p;
    p.failure = zp::test::failureOf(
        [&] { zp::printGridReport(source, "Parallel", device.printer(), options, progress); });
    p.log = device.log();
    return p;
}

// The drawing calls of a log, without its measurements.
std::vector<std::string> drawnOnly(const std::vector<std::string>& log) {
    std::vector<std::string> drawn;
    for (const std::string& line : log)
        if (!line.starts_with("TextWidth") && !line.starts_with("TextHeight"))
            drawn.push_back(line);
    return drawn;
}

bool logged(const std::vector<std::string>& log, const std::string& text) {
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

} // namespace

Q_DECLARE_METATYPE(Styled)
Q_DECLARE_METATYPE(ReportOptions::PageNumbers)

class tst_ParallelPages : public QObject {
    Q_OBJECT

private slots:
    // Pages drawn on workers and placed in order give the device what drawing them on the device
    // gives, call for call, whatever the number of threads, and whatever the number of them the
    // process may start (-1: all, 0: none, and the report is drawn on the report's thread).
    void sameDocumentAsOnOneThread_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("threads");
        QTest::addColumn<ReportOptions>("options");
        QTest::addColumn<Styled>("styled");
        QTest::addColumn<int>("starting");
        ReportOptions plain;
        plain.cellStyles = ReportOptions::CellStyles::Plain;
        ReportOptions everyPage;
        everyPage.headerBand = ReportOptions::HeaderBand::EveryPage;
        everyPage.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
        ReportOptions range;
        range.fromPage = 3;
        range.toPage = 5;
        ReportOptions wrapped;
        wrapped.textOverflow = ReportOptions::TextOverflow::Wrap;
        ReportOptions twoLines = wrapped;
        twoLines.maxLines = 2;
        twoLines.headerBand = ReportOptions::HeaderBand::EveryPage;
        QTest::newRow("one page: drawn on the device") << 10 << 4 << ReportOptions{} << Styled::No << -1;
        QTest::newRow("two pages, two threads") << 60 << 2 << ReportOptions{} << Styled::No << -1;
        QTest::newRow("many pages, more threads than pages in flight")
            << 700 << 8 << ReportOptions{} << Styled::No << -1;
        QTest::newRow("header on every page, page N of M") << 300 << 3 << everyPage << Styled::No << -1;
        QTest::newRow("pages 3 to 5") << 700 << 4 << range << Styled::No << -1;
        QTest::newRow("one thread asked for") << 300 << 1 << ReportOptions{} << Styled::No << -1;
        QTest::newRow("styles and alignments per row, printed")
            << 700 << 4 << ReportOptions{} << Styled::Yes << -1;
        QTest::newRow("styles and alignments per row, plain cells asked for")
            << 700 << 4 << plain << Styled::Yes << -1;
        QTest::newRow("eight asked for, two start") << 700 << 8 << ReportOptions{} << Styled::No << 2;
        QTest::newRow("four asked for, none start") << 700 << 4 << everyPage << Styled::Yes << 0;
        // Wrapped rows are measured on the workers too, their heights summed in row order.
        QTest::newRow("wrapped rows, styled") << 700 << 4 << wrapped << Styled::Yes << -1;
        QTest::newRow("wrapped rows, two lines at most") << 700 << 3 << twoLines << Styled::No << -1;
        QTest::newRow("wrapped rows, none start") << 700 << 4 << wrapped << Styled::No << 0;
        ReportOptions wrappedPage = wrapped;
        wrappedPage.fromPage = wrappedPage.toPage = 4;
        QTest::newRow("wrapped rows measured on workers, one page rendered on the device")
            << 700 << 4 << wrappedPage << Styled::No << -1;
    }
    void sameDocumentAsOnOneThread() {
        QFETCH(int, rows);
        QFETCH(int, threads);
        QFETCH(ReportOptions, options);
        QFETCH(Styled, styled);
        QFETCH(int, starting);
        // Pages never taken off a thread would be waited for without end.
        const zp::test::Watchdog watchdog(std::chrono::seconds(30),
                                          zp::test::Watchdog::endingTheTest(QTest::currentDataTag()));
        MemoryGrid grid;
        fill(grid, rows);
        if (styled == Styled::Yes)
            styleRows(grid);
        RecordingPrinterCatalog serial;
        const Printed expected = print(grid, serial, options);
        QVERIFY(!expected.failure);
        RecordingPrinterCatalog parallel;
        parallel.setParallelPages(threads);
        zp::test_seam::refuseThreadStartsAfter(starting);
        const Printed got = print(grid, parallel, options);
        zp::test_seam::refuseThreadStartsAfter(-1);
        QVERIFY2(!got.failure, got.failure ? got.failure->what() : "");
        if (options.textOverflow == ReportOptions::TextOverflow::Wrap) {
            // Wrapped rows are measured for the plan on the workers, not on the device: what is
            // drawn is the same, call for call.
            QCOMPARE(drawnOnly(got.log), drawnOnly(expected.log));
            QCOMPARE(parallel.pagesInDocument(), serial.pagesInDocument());
            return;
        }
        QCOMPARE(got.log, expected.log);
        QCOMPARE(parallel.pagesInDocument(), serial.pagesInDocument());
        QCOMPARE(parallel.endedDocuments(), 1);
    }

    // The first failure in page order stops the report: no page after the failing one is placed,
    // and the document is abandoned, as on one thread.
    void firstFailureStopsThePages_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("the grid, reading page 4's cells") << "grid";
        QTest::newRow("a worker, drawing page 4") << "worker";
        QTest::newRow("the device, starting page 4") << "device";
    }
    void firstFailureStopsThePages() {
        QFETCH(QString, where);
        constexpr int Rows = 700;
        MemoryGrid grid;
        fill(grid, Rows);
        RecordingPrinterCatalog probe;
        const Printed whole = print(grid, probe);
        QVERIFY(!whole.failure);
        // The rows of page 4 and page 5, from the whole report's log.
        auto firstRowOf = [&](int page) {
            int newPages = 0;
            for (const std::string& line : whole.log) {
                newPages += line == "NewPage";
                if (newPages == page - 1 && line.starts_with("Text \"Name "))
                    return std::stoi(line.substr(11));
            }
            return -1;
        };
        const int page4 = firstRowOf(4), page5 = firstRowOf(5);
        QVERIFY(page4 > 0 && page5 > page4);

        RecordingPrinterCatalog device;
        device.setParallelPages(4);
        const zp::Failure planted(9999, "planted");
        if (where == "grid")
            grid.failOn("cellValue", planted, std::size_t((page4 - 1) * 3 + 1)); // planning reads no cells
        else if (where == "worker")
            device.failOn("Text \"Name " + std::to_string(page4) + "\"", planted);
        else
            device.failOn("NewPage", planted, 3);
        const Printed got = print(grid, device);
        QVERIFY(got.failure);
        QCOMPARE(got.failure->number(), 9999);
        QCOMPARE(got.log.back(), std::string("Abandon"));
        QCOMPARE(device.endedDocuments(), 0);
        // Measured perhaps, never drawn.
        QVERIFY(!logged(got.log, "Text \"Name " + std::to_string(page4) + "\""));
        QVERIFY(!logged(got.log, "Text \"Name " + std::to_string(page5) + "\""));
        if (where != "grid") {
            // Read before the failing page was drawn, pages 1 to 3 were placed; the grid's failure
            // may come while they are still on their way.
            QCOMPARE(device.abandonedDocuments(), 1);
            QVERIFY(logged(got.log, "Text \"Name " + std::to_string(page4 - 1) + "\""));
            QCOMPARE(std::count(got.log.begin(), got.log.end(), std::string("NewPage")), std::ptrdiff_t(2));
        }
    }

    // A wrapped report stops at its first failure too, painted as its rows are measured or once
    // all are (page N of M): of the grid while its rows are read, of a worker drawing a page.
    void wrappedFirstFailureStops_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<ReportOptions::PageNumbers>("numbers");
        const auto pageN = ReportOptions::PageNumbers::PageN;
        const auto pageNOfM = ReportOptions::PageNumbers::PageNOfM;
        QTest::newRow("the grid, painted as measured") << "grid" << pageN;
        QTest::newRow("a worker, painted as measured") << "worker" << pageN;
        QTest::newRow("the grid, page N of M") << "grid" << pageNOfM;
        QTest::newRow("a worker, page N of M") << "worker" << pageNOfM;
    }
    void wrappedFirstFailureStops() {
        QFETCH(QString, where);
        QFETCH(ReportOptions::PageNumbers, numbers);
        const zp::test::Watchdog watchdog(std::chrono::seconds(30),
                                          zp::test::Watchdog::endingTheTest(QTest::currentDataTag()));
        MemoryGrid grid;
        fill(grid, 700);
        RecordingPrinterCatalog device;
        device.setParallelPages(4);
        ReportOptions options;
        options.textOverflow = ReportOptions::TextOverflow::Wrap;
        options.pageNumbers = numbers;
        const zp::Failure planted(9999, "planted");
        if (where == "grid")
            grid.failOn("cellValue", planted, std::size_t(400 * 3)); // row 400's last cell
        else
            device.failOn("Text \"Name 400\"", planted);
        const Printed got = print(grid, device, options);
        QVERIFY(got.failure);
        QCOMPARE(got.failure->number(), 9999);
        QCOMPARE(got.log.back(), std::string("Abandon"));
        QCOMPARE(device.endedDocuments(), 0);
        QVERIFY(!logged(got.log, "Text \"Name 400\""));
        QVERIFY(!logged(got.log, "Text \"Name 700\""));
    }

    // The report's observer hears of every page, in order, on the report's own thread; a wrapped
    // report's too, painted as its rows are measured or once all are.
    void pagesAreToldOnTheReportsThread_data() {
        QTest::addColumn<ReportOptions>("options");
        ReportOptions wrapped;
        wrapped.textOverflow = ReportOptions::TextOverflow::Wrap;
        ReportOptions counted = wrapped;
        counted.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
        QTest::newRow("plain rows") << ReportOptions{};
        QTest::newRow("wrapped, painted as measured") << wrapped;
        QTest::newRow("wrapped, page N of M") << counted;
    }
    void pagesAreToldOnTheReportsThread() {
        QFETCH(ReportOptions, options);
        MemoryGrid grid;
        fill(grid, 700);
        RecordingPrinterCatalog device;
        device.setParallelPages(4);
        std::vector<std::int32_t> started;
        bool elsewhere = false;
        const std::thread::id self = std::this_thread::get_id();
        zp::ReportProgress progress;
        bool planned = false, plannedFirst = true;
        progress.planned = [&](const zp::PagePlan&) { planned = true; };
        progress.pageStarted = [&](std::int32_t page) {
            plannedFirst = plannedFirst && planned;
            started.push_back(page);
            elsewhere = elsewhere || std::this_thread::get_id() != self;
        };
        const Printed got = print(grid, device, options, progress);
        QVERIFY(!got.failure);
        QVERIFY(!elsewhere);
        QVERIFY(plannedFirst);
        QCOMPARE(std::int32_t(started.size()), device.pagesInDocument());
        for (std::size_t i = 0; i < started.size(); ++i)
            QCOMPARE(started[i], std::int32_t(i + 1));
    }
};

QTEST_GUILESS_MAIN(tst_ParallelPages)
#include "tst_ParallelPages.moc"
