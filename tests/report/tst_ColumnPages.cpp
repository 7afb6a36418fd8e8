#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/core/GridComponentSource.h"
#include "platform/core/TextMeasure.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingLog.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "report/GridReport.h"
#include "report/ReportLayout.h"
#include "tests/support/FailureNumber.h"
#include "tests/support/Watchdog.h"

#include <QTest>
#include <ZorvanePrint/ErrorNumber.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

using zp::PageBands;
using zp::PageGeometry;
using zp::PagePlan;
using zp::ReportColumn;
using zp::ReportLayoutInput;
using zp::ReportOptions;
using zp::TextFont;

Q_DECLARE_METATYPE(ReportOptions::Width)
Q_DECLARE_METATYPE(ReportOptions::PageOrder)
Q_DECLARE_METATYPE(ReportOptions::HeaderBand)

namespace {

// Every character `size` twips wide, plus `extra` for every text (widths that do not scale with
// the font); a line 4 * size twips high: a 10-point row is 60 twips.
struct ScaledMeasure final : zp::TextMeasure {
    float extra = 0;
    float textWidth(std::string_view text, const TextFont& font) override {
        return font.size * static_cast<float>(text.size()) + extra;
    }
    float textHeight(std::string_view, const TextFont& font) override { return 4.0f * font.size; }
};

// Content from (100, 0), `width` wide and 900 high, two twips per device pixel: a cell's two
// insets are 20 twips.
ReportLayoutInput input(const QList<int>& pixels, std::int32_t width = 1000, std::int32_t rows = 1) {
    ReportLayoutInput in;
    in.page = PageGeometry{100 + width + 720 + 620, 900 + 504, 620, 360, 2.0f, 2.0f};
    for (int i = 0; i < pixels.size(); ++i)
        in.columns.push_back(ReportColumn{i, pixels[i], std::string(1, char('A' + i)), zp::align::Left});
    in.rowCount = rows;
    in.columnPixelTwips = 10;
    in.options.width = ReportOptions::Width::Natural;
    return in;
}

// "A100-400 B400-700 | A100-400 C400-900": each column page's captions and header edges; row
// cells have the same edges at their own widths (checked).
QString columnPagesOf(const PagePlan& plan) {
    QStringList pages;
    for (const zp::ColumnPage& page : plan.columnPages) {
        QStringList columns;
        for (std::int32_t i = 0; i < page.size(); ++i) {
            const zp::PlannedColumn& c = plan.columns[page.column(i)];
            if (plan.rowCount > 0 && (c.cellLeft != c.headerLeft || c.cellRight != c.headerRight))
                return QStringLiteral("cells apart from the header in ") + QString::fromStdString(c.caption);
            columns << QStringLiteral("%1%2-%3")
                           .arg(c.caption.empty() ? QStringLiteral("_") : QString::fromStdString(c.caption))
                           .arg(c.headerLeft)
                           .arg(c.headerRight);
        }
        pages << columns.join(' ');
    }
    return pages.join(QStringLiteral(" | "));
}

// "10-15 AC H": a page's rows (from 1), its columns' captions, T for the title, H for the band.
QString pageOf(const PagePlan& plan, std::int32_t number) {
    const PageBands b = plan.page(number);
    QString columns;
    const zp::ColumnPage& page = plan.columnsOf(b);
    for (std::int32_t i = 0; i < page.size(); ++i)
        columns += QString::fromStdString(plan.columns[page.column(i)].caption);
    QString text = QStringLiteral("%1-%2 %3").arg(b.firstRow + 1).arg(b.firstRow + b.rowCount).arg(columns);
    if (b.title || b.headerTop)
        text += QLatin1Char(' ');
    if (b.title)
        text += QLatin1Char('T');
    if (b.headerTop)
        text += QLatin1Char('H');
    return text;
}

} // namespace

class tst_ColumnPages : public QObject {
    Q_OBJECT

private slots:
    // Columns at their own widths: a column's pixels at the grid's twips per pixel, never
    // narrower than its caption or a "W" with the insets; pages no wider than the content, the
    // key columns at the left of each.
    void columnPages_data() {
        QTest::addColumn<ReportOptions::Width>("width");
        QTest::addColumn<QList<int>>("pixels");
        QTest::addColumn<double>("twipsPerPixel");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QStringList>("captions"); // instead of A, B, ... where given
        QTest::addColumn<QString>("pages");
        const auto natural = ReportOptions::Width::Natural;
        QTest::newRow("a table that fits: one page, nothing repeated")
            << natural << QList<int>{20, 30, 10} << 10.0 << 1 << QStringList{}
            << "A100-300 B300-600 C600-700";
        QTest::newRow("the grid's pixels at its twips per pixel")
            << natural << QList<int>{20, 30, 10} << 15.0 << 0 << QStringList{}
            << "A100-400 B400-850 C850-1000";
        QTest::newRow("split in order, each page from the content's left")
            << natural << QList<int>{40, 40, 40, 40} << 10.0 << 0 << QStringList{}
            << "A100-500 B500-900 | C100-500 D500-900";
        QTest::newRow("the key column at the left of every page")
            << natural << QList<int>{30, 40, 40, 40, 40} << 10.0 << 1 << QStringList{}
            << "A100-400 B400-800 | A100-400 C400-800 | A100-400 D400-800 | A100-400 E400-800";
        QTest::newRow("keys past half the page: those within it repeated")
            << natural << QList<int>{30, 30, 40, 40} << 10.0 << 2 << QStringList{}
            << "A100-400 B400-700 C700-1100 | A100-400 D400-800";
        QTest::newRow("a key column past half the page is not repeated")
            << natural << QList<int>{60, 30, 30} << 10.0 << 1 << QStringList{}
            << "A100-700 B700-1000 | C100-400";
        QTest::newRow("a column wider than the page less the keys is narrowed to that room")
            << natural << QList<int>{30, 200, 20} << 10.0 << 1 << QStringList{}
            << "A100-400 B400-1100 | A100-400 C400-600";
        QTest::newRow("more keys asked for than columns: all but the last")
            << natural << QList<int>{10, 10, 10, 100} << 10.0 << 9 << QStringList{}
            << "A100-200 B200-300 C300-400 D400-1100";
        QTest::newRow("never narrower than the caption or a W, with the insets")
            << natural << QList<int>{1, 0, 3} << 10.0 << 0 << QStringList{"Caption", "", "C"}
            << "Caption100-191 _191-222 C222-253";
        QTest::newRow("the page's width: every column scaled onto one page, no keys")
            << ReportOptions::Width::FitPage << QList<int>{40, 40, 40, 40} << 10.0 << 1 << QStringList{}
            << "A100-350 B350-600 C600-850 D850-1100";
    }
    void columnPages() {
        QFETCH(ReportOptions::Width, width);
        QFETCH(QList<int>, pixels);
        QFETCH(double, twipsPerPixel);
        QFETCH(int, repeat);
        QFETCH(QStringList, captions);
        QFETCH(QString, pages);
        ReportLayoutInput in = input(pixels);
        in.options.width = width;
        in.options.repeatColumns = repeat;
        in.columnPixelTwips = twipsPerPixel;
        for (int i = 0; i < captions.size(); ++i)
            in.columns[std::size_t(i)].caption = captions[i].toStdString();
        ScaledMeasure measure;
        const PagePlan plan = zp::layout::plan(in, measure);
        QCOMPARE(columnPagesOf(plan), pages);
        QCOMPARE(plan.rowFont.size, 10.0f); // only FitPages scales the font
        for (std::int32_t n = 1; n <= plan.pageCount(); ++n)
            QCOMPARE(plan.footerText(n), "Page " + std::to_string(n));
    }

    // Page n of three column pages (A B, A C, A D) and two pages of rows, in both orders: the
    // title on each column page's first page, the band there or on every page, every page
    // counted in "Page N of 6" and in a range of pages, and a row's first page.
    void pageOrder_data() {
        QTest::addColumn<ReportOptions::PageOrder>("order");
        QTest::addColumn<ReportOptions::HeaderBand>("band");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("pageOfRow12");
        const auto first = ReportOptions::HeaderBand::FirstPage;
        QTest::newRow("down, then across")
            << ReportOptions::PageOrder::DownThenAcross << first
            << QStringList{"1-9 AB TH", "10-15 AB", "1-9 AC TH", "10-15 AC", "1-9 AD TH", "10-15 AD"} << 2;
        QTest::newRow("across, then down")
            << ReportOptions::PageOrder::AcrossThenDown << first
            << QStringList{"1-9 AB TH", "1-9 AC TH", "1-9 AD TH", "10-15 AB", "10-15 AC", "10-15 AD"} << 4;
        QTest::newRow("the band on every page of every column page")
            << ReportOptions::PageOrder::DownThenAcross << ReportOptions::HeaderBand::EveryPage
            << QStringList{"1-9 AB TH", "10-15 AB H", "1-9 AC TH", "10-15 AC H", "1-9 AD TH", "10-15 AD H"}
            << 2;
    }
    void pageOrder() {
        QFETCH(ReportOptions::PageOrder, order);
        QFETCH(ReportOptions::HeaderBand, band);
        QFETCH(QStringList, pages);
        QFETCH(int, pageOfRow12);
        ReportLayoutInput in = input({30, 40, 40, 40}, 1000, 15);
        in.title = "T";
        in.options.repeatColumns = 1;
        in.options.pageOrder = order;
        in.options.headerBand = band;
        in.options.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
        ScaledMeasure measure;
        const PagePlan plan = zp::layout::plan(in, measure);
        QCOMPARE(plan.pageCount(), 6);
        QStringList got;
        for (std::int32_t n = 1; n <= plan.pageCount(); ++n)
            got << pageOf(plan, n);
        QCOMPARE(got, pages);
        QCOMPARE(plan.pageOfRow(11), pageOfRow12);
        QCOMPARE(plan.footerText(5), std::string("Page 5 of 6"));
        QCOMPARE(zp::layout::footer(plan, 6, measure).centre, std::string("Page 6 of 6"));
        // A range of pages counts every page of every column page.
        ReportOptions range;
        range.fromPage = 2;
        range.toPage = 5;
        QCOMPARE(zp::layout::printedPages(plan, range), std::make_pair(2, 5));
        range.fromPage = 5;
        range.toPage = 99;
        QCOMPARE(zp::layout::printedPages(plan, range), std::make_pair(5, 6));
        range.fromPage = 7;
        QCOMPARE(zp::test::failureNumber([&] { (void)zp::layout::printedPages(plan, range); }),
                 std::int32_t(zp::ErrorNumber::NothingToPrint));
        for (const std::int32_t n : {0, 7}) {
            try {
                (void)plan.page(n);
                QFAIL("no failure");
            } catch (const zp::Failure& f) {
                QCOMPARE(f.description(),
                         "Index out of range: page " + std::to_string(n) + " is not between 1 and 6");
            }
        }
    }

    // At most pagesWide column pages, by the largest scale of font and widths that gives them,
    // never below a 6-point row font: then split as at their own widths. Six columns of 400
    // twips on pages of 1000 are three column pages at 10 points.
    void fitPages_data() {
        QTest::addColumn<int>("pagesWide");
        QTest::addColumn<float>("baseSize");
        QTest::addColumn<float>("extra"); // twips of every text's width that do not scale
        QTest::addColumn<int>("columnPages");
        QTest::addColumn<float>("leastSize");
        QTest::addColumn<float>("mostSize");
        QTest::newRow("two wide: three columns a page, 400 twips scaled to 333")
            << 2 << 10.0f << 0.0f << 2 << 8.3f << 8.34f;
        QTest::newRow("one wide needs 4.2 points: 6, and split") << 1 << 10.0f << 0.0f << 2 << 6.0f << 6.0f;
        QTest::newRow("three wide already: as at their own widths")
            << 3 << 10.0f << 0.0f << 3 << 10.0f << 10.0f;
        QTest::newRow("never larger than given") << 9 << 10.0f << 0.0f << 3 << 10.0f << 10.0f;
        QTest::newRow("a font below 6 points is not scaled") << 1 << 5.0f << 0.0f << 3 << 5.0f << 5.0f;
        // Captions 10 points wide but 250 twips more at every size: scaled from the 10-point
        // widths, 0.8 would seem to fit one page; measured there, no scale does.
        QTest::newRow("widths measured at the scale, not only estimated")
            << 1 << 10.0f << 250.0f << 2 << 6.0f << 6.0f;
    }
    void fitPages() {
        QFETCH(int, pagesWide);
        QFETCH(float, baseSize);
        QFETCH(float, extra);
        QFETCH(int, columnPages);
        QFETCH(float, leastSize);
        QFETCH(float, mostSize);
        ReportLayoutInput in = input({40, 40, 40, 40, 40, 40}, 1000, 30);
        if (extra > 0)
            in = input({1, 1, 1, 1}, 1000, 30);
        in.options.width = ReportOptions::Width::FitPages;
        in.options.pagesWide = pagesWide;
        in.baseFont.size = baseSize;
        ScaledMeasure measure;
        measure.extra = extra;
        const PagePlan plan = zp::layout::plan(in, measure);
        QCOMPARE(plan.columnPageCount(), columnPages);
        QVERIFY2(plan.rowFont.size >= leastSize && plan.rowFont.size <= mostSize,
                 qPrintable(QString::number(double(plan.rowFont.size))));
        // The whole report's font: captions, rows and their height.
        QCOMPARE(plan.headerFont.size, plan.rowFont.size);
        QCOMPARE(plan.rowHeight, std::int16_t(4.0f * plan.rowFont.size * 1.5f));
        for (const zp::ColumnPage& page : plan.columnPages) {
            const zp::PlannedColumn& last = plan.columns[page.column(page.size() - 1)];
            QVERIFY(last.headerRight <= 1100 && last.cellRight <= 1100);
        }
    }

    void refusedOptions_data() {
        QTest::addColumn<ReportOptions::Width>("width");
        QTest::addColumn<int>("pagesWide");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("refused"); // empty: laid out
        QTest::newRow("no page wide") << ReportOptions::Width::FitPages << 0 << 0 << "Pages wide";
        QTest::newRow("negative keys") << ReportOptions::Width::Natural << 1 << -1 << "Repeated columns";
        QTest::newRow("pages wide is only for FitPages") << ReportOptions::Width::Natural << 0 << 0 << "";
    }
    void refusedOptions() {
        QFETCH(ReportOptions::Width, width);
        QFETCH(int, pagesWide);
        QFETCH(int, repeat);
        QFETCH(QString, refused);
        ReportLayoutInput in = input({40, 40});
        in.options.width = width;
        in.options.pagesWide = pagesWide;
        in.options.repeatColumns = repeat;
        ScaledMeasure measure;
        try {
            (void)zp::layout::plan(in, measure);
            QVERIFY2(refused.isEmpty(), "laid out");
        } catch (const zp::Failure& f) {
            QCOMPARE(f.number(), 380);
            QVERIFY2(!refused.isEmpty() && QString::fromStdString(f.description()).contains(refused),
                     f.what());
        }
    }

    // Printed on the recording device, on its own thread and on workers: each page holds the
    // captions and cells of its column page only, each of them read once, the footers count every
    // page, and a range prints the pages of that numbering. K (1500 twips) on every page, then
    // two of B to E (4500 each) on 10800: K B C, K D E; 120 rows are four pages of rows.
    void printedPages_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("every page, on the device") << 0 << 0 << 0;
        QTest::newRow("every page, on three workers") << 3 << 0 << 0;
        QTest::newRow("pages 3 to 6, on two workers") << 2 << 3 << 6;
    }
    void printedPages() {
        QFETCH(int, threads);
        QFETCH(int, from);
        QFETCH(int, to);
        const zp::test::Watchdog watchdog(std::chrono::seconds(30),
                                          zp::test::Watchdog::endingTheTest(QTest::currentDataTag()));
        zp::MemoryGrid grid;
        grid.addColumn("K", "K", 100);
        for (const char* key : {"B", "C", "D", "E"})
            grid.addColumn(key, key, 300);
        constexpr int Rows = 120;
        grid.setRowCount(Rows);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < 5; ++c)
                grid.setCellValue(r, c, zp::CellValue::text(grid.columnKey(c) + std::to_string(r + 1)));
        grid.setCallLog(zp::MemoryGrid::CallLog::On);
        zp::RecordingPrinterCatalog device;
        device.setParallelPages(threads);
        ReportOptions options;
        options.width = ReportOptions::Width::Natural;
        options.repeatColumns = 1;
        options.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
        options.fromPage = from;
        options.toPage = to;
        zp::GridComponentSource source(grid);
        QCOMPARE(zp::test::failureNumber([&] { zp::printGridReport(source, "", device.printer(), options); }),
                 0);

        // The texts of each printed page, by the columns they belong to.
        std::vector<QString> pages(1);
        for (const std::string& line : device.log()) {
            if (line == "NewPage")
                pages.emplace_back();
            if (const auto printed = zp::recording::printedLine(line)) {
                const QString text = QString::fromStdString(printed->text);
                pages.back() +=
                    text.startsWith(QLatin1String("Page ")) ? text + QLatin1Char('|') : text.left(1);
            }
        }
        const int first = from == 0 ? 1 : from;
        const int last = to == 0 ? 8 : to;
        QCOMPARE(int(pages.size()), last - first + 1);
        std::size_t cellsRead = 0;
        for (const std::string& call : grid.calls())
            cellsRead += call.starts_with("cellValue ");
        std::size_t cellsPrinted = 0;
        for (int n = first; n <= last; ++n) {
            const QString& page = pages[std::size_t(n - first)];
            // Down, then across: pages 1 to 4 hold K B C, 5 to 8 K D E.
            const QString columns = n <= 4 ? QStringLiteral("KBC") : QStringLiteral("KDE");
            QVERIFY2(page.endsWith(QStringLiteral("Page %1 of 8|").arg(n)), qPrintable(page));
            const QString texts = page.left(page.indexOf(QLatin1String("Page ")));
            QVERIFY2(texts.startsWith(n == 1 || n == 5 ? columns : QString()), qPrintable(texts));
            for (const QChar c : texts)
                QVERIFY2(columns.contains(c), qPrintable(QStringLiteral("page %1: %2").arg(n).arg(texts)));
            cellsPrinted += std::size_t(texts.size() - (n == 1 || n == 5 ? 3 : 0));
        }
        QCOMPARE(cellsRead, cellsPrinted);
        if (from == 0)
            QCOMPARE(cellsPrinted, std::size_t(Rows * 6));
    }
};

QTEST_GUILESS_MAIN(tst_ColumnPages)
#include "tst_ColumnPages.moc"
