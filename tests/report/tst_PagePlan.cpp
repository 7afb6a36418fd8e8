#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/core/TextMeasure.h"
#include "report/ReportLayout.h"

#include <QTest>
#include <cmath>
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

namespace {

// Every character 10 twips wide; a line of the 10-point font 40 twips high, of the 12-point one
// 10: a row of 60, and a title that puts the header band at 100 on a page whose content starts
// at 0. Counts what it is asked.
struct CountingMeasure final : zp::TextMeasure {
    int calls = 0;
    float textWidth(std::string_view text, const TextFont&) override {
        ++calls;
        return 10.0f * static_cast<float>(text.size());
    }
    float textHeight(std::string_view, const TextFont& font) override {
        ++calls;
        return font.size == 12.0f ? 10.0f : 40.0f;
    }
};

// Content from (100, 0), contentWidth 370 and the given contentHeight, two twips per pixel.
PageGeometry page(std::int32_t contentHeight) {
    return PageGeometry{100 + 370 + 720 + 620, contentHeight + 504, 620, 360, 2.0f, 2.0f};
}

ReportLayoutInput input(std::int32_t contentHeight, std::int32_t rows, std::string title = {}) {
    ReportLayoutInput in;
    in.page = page(contentHeight);
    in.columns = {ReportColumn{0, 45, "A", zp::align::Left}, ReportColumn{2, 60, "C", zp::align::Right},
                  ReportColumn{1, 80, "B", zp::align::Center}};
    in.rowCount = rows;
    in.title = std::move(title);
    return in;
}

QString rowsOf(const PageBands& b) {
    return b.rowCount == 0 ? QStringLiteral("-")
                           : QStringLiteral("%1-%2@%3")
                                 .arg(b.firstRow + 1)
                                 .arg(b.firstRow + b.rowCount)
                                 .arg(b.firstRowTop);
}

} // namespace

Q_DECLARE_METATYPE(ReportLayoutInput)

class tst_PagePlan : public QObject {
    Q_OBJECT

private slots:
    // Rows from 1 and the top of each page's first band. contentHeight 900, rowHeight 60: the
    // limit is 720 and every footer's top 840.
    void pages_data() {
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("header at 100: 10 rows on page 1, 11 on later pages")
            << 900 << 32 << true << QStringList{"1-10@160", "11-21@100", "22-32@100"};
        QTest::newRow("no title: 11 and 12, the header band at 0")
            << 900 << 32 << false << QStringList{"1-11@60", "12-23@0", "24-32@0"};
        QTest::newRow("no rows: one page") << 900 << 0 << true << QStringList{"-"};
        QTest::newRow("page 1 exactly full") << 900 << 11 << false << QStringList{"1-11@60"};
        QTest::newRow("one row more breaks") << 900 << 12 << false << QStringList{"1-11@60", "12-12@0"};
        QTest::newRow("the header reaches the limit: a page per row")
            << 240 << 3 << false << QStringList{"-", "1-1@0", "2-2@0", "3-3@0"};
    }

    void pages() {
        QFETCH(int, contentHeight);
        QFETCH(int, rows);
        QFETCH(bool, withTitle);
        QFETCH(QStringList, pages);
        CountingMeasure measure;
        const PagePlan plan = zp::layout::plan(input(contentHeight, rows, withTitle ? "T" : ""), measure);
        QCOMPARE(plan.rowHeight, std::int16_t{60});
        QCOMPARE(plan.headerTop, withTitle ? 100 : 0);
        QStringList got;
        for (std::int32_t n = 1; n <= plan.pageCount(); ++n) {
            const PageBands b = plan.page(n);
            got << rowsOf(b);
            QCOMPARE(b.footerTop, contentHeight - 60);
            QCOMPARE(b.title, n == 1 && withTitle);
            QCOMPARE(b.headerTop.has_value(), n == 1);
            for (std::int32_t r = b.firstRow; r < b.firstRow + b.rowCount; ++r)
                QCOMPARE(plan.pageOfRow(r), n);
        }
        QCOMPARE(got, pages);
    }

    // With the header band on every page each page has it where page 1 has it and its rows
    // below; every row is on exactly one page, in order.
    void headerOnEveryPage_data() {
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("header at 100: 10 rows below it on every page")
            << 900 << 32 << true << QStringList{"1-10@160", "11-20@160", "21-30@160", "31-32@160"};
        QTest::newRow("no title: the band at 0, 11 rows a page")
            << 900 << 23 << false << QStringList{"1-11@60", "12-22@60", "23-23@60"};
        QTest::newRow("the header reaches the limit: still a row on each later page")
            << 240 << 2 << false << QStringList{"-", "1-1@60", "2-2@60"};
    }
    void headerOnEveryPage() {
        QFETCH(int, contentHeight);
        QFETCH(int, rows);
        QFETCH(bool, withTitle);
        QFETCH(QStringList, pages);
        CountingMeasure measure;
        ReportLayoutInput in = input(contentHeight, rows, withTitle ? "T" : "");
        in.options.headerBand = zp::ReportOptions::HeaderBand::EveryPage;
        const PagePlan plan = zp::layout::plan(in, measure);
        QStringList got;
        std::int32_t next = 0;
        for (std::int32_t n = 1; n <= plan.pageCount(); ++n) {
            const PageBands b = plan.page(n);
            got << rowsOf(b);
            QCOMPARE(b.headerTop, std::optional<std::int32_t>(plan.headerTop));
            QCOMPARE(b.title, n == 1 && withTitle);
            QCOMPARE(b.firstRow, next);
            next += b.rowCount;
            for (std::int32_t r = b.firstRow; r < b.firstRow + b.rowCount; ++r)
                QCOMPARE(plan.pageOfRow(r), n);
        }
        QCOMPARE(next, rows);
        QCOMPARE(got, pages);
    }

    // The footer's side texts keep one inset (10 twips here) from the content's edges and from
    // the centred page number, and are shortened with "..." to their room, or left out. Content
    // from 100, 2000 wide. The window's footer: "Page 1" (60) at 970, the left text's room 110
    // to 960, the right one's 1040 to 2090; centred over the content, "Page 1" at 1070, the
    // rooms 110 to 1060 and 1140 to 2090.
    void footerTexts_data() {
        QTest::addColumn<ReportOptions::Centring>("centring");
        QTest::addColumn<int>("leftLength");
        QTest::addColumn<int>("rightLength");
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<QString>("left"); // kept characters, "..." when shortened
        QTest::addColumn<QString>("right");
        const auto window = ReportOptions::Centring::Printable;
        const auto content = ReportOptions::Centring::Content;
        QTest::newRow("both whole, the longest that fit") << window << 84 << 104 << 2000 << "84"
                                                          << "104";
        QTest::newRow("both shortened") << window << 85 << 200 << 2000 << "81..."
                                        << "101...";
        // "Page 1" centred on 30, left of the content's left edge: no room at all on its left.
        QTest::newRow("no room: left out") << window << 5 << 0 << 60 << ""
                                           << "";
        QTest::newRow("none asked for") << window << 0 << 0 << 2000 << ""
                                        << "";
        QTest::newRow("centred over the content: the rooms are even") << content << 94 << 104 << 2000 << "94"
                                                                      << "91...";
    }
    void footerTexts() {
        QFETCH(ReportOptions::Centring, centring);
        QFETCH(int, leftLength);
        QFETCH(int, rightLength);
        QFETCH(int, contentWidth);
        QFETCH(QString, left);
        QFETCH(QString, right);
        CountingMeasure measure;
        ReportLayoutInput in = input(900, 1);
        in.options.centring = centring;
        in.page.paperWidth = 100 + contentWidth + 720 + 620;
        in.options.footerLeft = QString(leftLength, QLatin1Char('l'));
        in.options.footerRight = QString(rightLength, QLatin1Char('r'));
        const PagePlan plan = zp::layout::plan(in, measure);
        const zp::PlannedFooter f = zp::layout::footer(plan, 1, measure);
        QCOMPARE(QString::fromStdString(f.centre), QStringLiteral("Page 1"));
        const int from = centring == ReportOptions::Centring::Content ? 100 : 0;
        QCOMPARE(f.centreX, float(from + contentWidth / 2 - 30));
        QCOMPARE(f.y, float(plan.footerTop));
        auto kept = [](const std::string& text) {
            const QString t = QString::fromStdString(text);
            return t.isEmpty() ? t
                               : QString::number(t.count(t.front())) +
                                     (t.endsWith(QLatin1String("...")) ? "..." : "");
        };
        QCOMPARE(kept(f.left), left);
        QCOMPARE(kept(f.right), right);
        const float inset = 10;
        if (!f.left.empty()) {
            QCOMPARE(f.leftX, 110.0f);
            QVERIFY(f.leftX + 10.0f * float(f.left.size()) <= f.centreX - inset);
        }
        if (!f.right.empty()) {
            QCOMPARE(f.rightX + 10.0f * float(f.right.size()), float(100 + contentWidth) - inset);
            QVERIFY(f.rightX >= f.centreX + 60 + inset);
        }
    }

    void pageNumbersOfTheWhole() {
        CountingMeasure measure;
        ReportLayoutInput in = input(900, 32, "T");
        in.options.pageNumbers = zp::ReportOptions::PageNumbers::PageNOfM;
        const PagePlan plan = zp::layout::plan(in, measure);
        QCOMPARE(plan.footerText(2), std::string("Page 2 of 3"));
        QCOMPARE(zp::layout::footer(plan, 3, measure).centre, std::string("Page 3 of 3"));
        QCOMPARE(zp::layout::plan(input(900, 32, "T"), measure).footerText(2), std::string("Page 2"));
    }

    // A coloured cell's fill is the interior of its outline: one pixel (2 twips) inside it.
    void cellInterior() {
        CountingMeasure measure;
        const PagePlan plan = zp::layout::plan(input(900, 1), measure);
        QCOMPARE(plan.cellInterior(plan.columns[1], 160), (zp::PageBox{192, 162, 308, 218}));
    }

    // Pages 1 to 3 of a 3-page report, by the options' range.
    void printedPages_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("printed"); // or the failure's number
        QTest::newRow("all") << 0 << 0 << "1-3";
        QTest::newRow("two of them") << 2 << 3 << "2-3";
        QTest::newRow("one") << 2 << 2 << "2-2";
        QTest::newRow("from 2 on") << 2 << 0 << "2-3";
        QTest::newRow("to past the end") << 3 << 99 << "3-3";
        QTest::newRow("from past the end") << 4 << 0 << "35620";
        QTest::newRow("backwards") << 3 << 2 << "380";
        QTest::newRow("negative") << -1 << 0 << "380";
    }
    void printedPages() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, printed);
        CountingMeasure measure;
        const PagePlan plan = zp::layout::plan(input(900, 32, "T"), measure);
        zp::ReportOptions options;
        options.fromPage = from;
        options.toPage = to;
        try {
            const auto [first, last] = zp::layout::printedPages(plan, options);
            QCOMPARE(QStringLiteral("%1-%2").arg(first).arg(last), printed);
        } catch (const zp::Failure& f) {
            QCOMPARE(QString::number(f.number()), printed);
        }
    }

    // A million rows are laid out by arithmetic: no device, no row looked at, the measurements
    // of a one-row report.
    void millionRows() {
        CountingMeasure measure;
        ReportLayoutInput in = input(15336, 1'000'000);
        in.page = PageGeometry{12240, 15840, 0, 0, 2.4f, 2.4f}; // US Letter at 600 dpi
        const PagePlan plan = zp::layout::plan(in, measure);
        const int calls = measure.calls;
        CountingMeasure one;
        in.rowCount = 1;
        (void)zp::layout::plan(in, one);
        QCOMPARE(calls, one.calls);
        QVERIFY(calls < 10);

        // Letter: contentHeight 15336, rowHeight 60, limit 15156: 252 rows on page 1, 253 on
        // every later page, 3953 pages; page 1977 starts with row 252 + 1975 * 253 (from 0).
        QCOMPARE(plan.firstPageRows, 252);
        QCOMPARE(plan.laterPageRows, 253);
        QCOMPARE(plan.pageCount(), 3953);
        QCOMPARE(rowsOf(plan.page(1)), QStringLiteral("1-252@60"));
        QCOMPARE(rowsOf(plan.page(1977)), QStringLiteral("499928-500180@0"));
        const PageBands last = plan.page(plan.pageCount());
        QCOMPARE(last.firstRow + last.rowCount, 1'000'000);
        QCOMPARE(rowsOf(last), QStringLiteral("999856-1000000@0"));
        QCOMPARE(plan.pageOfRow(999'999), plan.pageCount());
    }

    // Header cells convert the sum, row cells the product and then add: with widths scaled by 2
    // both span the content; captions measured bold, their widths only where placement needs them.
    void columns() {
        CountingMeasure measure;
        const PagePlan plan = zp::layout::plan(input(900, 1), measure);
        QCOMPARE(plan.widthScale, 2.0);
        QCOMPARE(plan.columns.size(), std::size_t{3});
        QCOMPARE(plan.columns[0].headerLeft, 100);
        QCOMPARE(plan.columns[2].headerRight, 470);
        QCOMPARE(plan.columns[1].cellLeft, 190);
        QCOMPARE(plan.columns[1].cellRight, 310);
        QCOMPARE(plan.columns[1].source, 2);
        QVERIFY(!plan.columns[0].captionWidth);
        QCOMPARE(plan.columns[1].captionWidth, std::optional<float>(10.0f));
        QVERIFY(plan.headerFont.bold);
        QVERIFY(!plan.rowFont.bold);

        ReportLayoutInput odd = input(900, 1);
        odd.page = PageGeometry{1445, 900 + 504, 119, 360, 1.0f, 1.0f}; // content from 601, 5 wide
        odd.columns = {ReportColumn{0, 1, "", 0}, ReportColumn{1, 1, "", 0}};
        const PagePlan p = zp::layout::plan(odd, measure);
        QCOMPARE(p.metrics.contentLeft, 601);
        QCOMPARE(p.columns[0].headerRight, 604); // 603.5 to the even 604
        QCOMPARE(p.columns[0].cellRight, 603);   // 601 + 2
    }

    void failures_data() {
        QTest::addColumn<ReportLayoutInput>("in");
        QTest::addColumn<int>("number");
        ReportLayoutInput none = input(900, 5);
        none.columns.clear();
        QTest::newRow("no column: division by zero") << none << 11;
        ReportLayoutInput huge = input(900, 5);
        huge.page.pixelX = 40000.0f;
        QTest::newRow("a device pixel past 16 bits") << huge << 6;
    }

    void failures() {
        QFETCH(ReportLayoutInput, in);
        QFETCH(int, number);
        CountingMeasure measure;
        try {
            (void)zp::layout::plan(in, measure);
            QFAIL("no failure");
        } catch (const zp::Failure& f) {
            QCOMPARE(f.number(), number);
        }
    }

    // On an application's page layout margins (each at least the report's own) the content fills
    // the area: the title's top at its top (else the header band's), the footer's text line ending
    // at its bottom (a 40-twip line: its top 40 above), and the last row ending at least a row
    // above the footer, as on the report's margins. A page 2000 by 1800 with margins 800, 400, 800 and
    // 200: drawn from the margins' corner the content is (0, 0) to (400, 1200); on the full page
    // (no offsets) it is (800, 400) to (1200, 1600).
    void onAPageLayoutsMargins_data() {
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<int>("titleTop");
        QTest::addColumn<int>("headerTop");
        QTest::addColumn<int>("footerTop");
        QTest::addColumn<QStringList>("pages");
        // The title line ends 10 below its top; the header band 80 below that.
        QTest::newRow("titled") << false << true << 0 << 90 << 1160
                                << QStringList{"1-15@150", "16-31@90", "32-40@90"};
        QTest::newRow("no title") << false << false << -1 << 0 << 1160
                                  << QStringList{"1-17@60", "18-35@0", "36-40@0"};
        QTest::newRow("full page, titled")
            << true << true << 400 << 490 << 1560 << QStringList{"1-15@550", "16-31@490", "32-40@490"};
        QTest::newRow("full page, no title")
            << true << false << -1 << 400 << 1560 << QStringList{"1-17@460", "18-35@400", "36-40@400"};
    }
    void onAPageLayoutsMargins() {
        QFETCH(bool, fullPage);
        QFETCH(bool, withTitle);
        QFETCH(int, titleTop);
        QFETCH(int, headerTop);
        QFETCH(int, footerTop);
        QFETCH(QStringList, pages);
        ReportLayoutInput in = input(900, 40, withTitle ? "T" : "");
        in.page = PageGeometry{2000, 1800, fullPage ? 0.0f : 800.0f,           fullPage ? 0.0f : 400.0f,
                               2.0f, 2.0f, zp::PageMargins{800, 400, 800, 200}};
        CountingMeasure measure;
        const PagePlan plan = zp::layout::plan(in, measure);
        QCOMPARE(plan.metrics.margins, zp::PageMetrics::Margins::PageLayout);
        QCOMPARE(plan.title.has_value(), withTitle);
        if (withTitle)
            QCOMPARE(plan.title->y, float(titleTop));
        QCOMPARE(plan.headerTop, headerTop);
        QCOMPARE(plan.columns.front().headerLeft, fullPage ? 800 : 0);
        QCOMPARE(plan.columns.back().headerRight, fullPage ? 1200 : 400);
        QStringList got;
        for (std::int32_t n = 1; n <= plan.pageCount(); ++n) {
            got << rowsOf(plan.page(n));
            QCOMPARE(plan.page(n).footerTop, footerTop);
        }
        QCOMPARE(got, pages);
    }

    // The report's font size is the rows', the captions' and the footer's; the title is 12 points,
    // or the rows' size where larger. A size outside 4 to 72 points, or none, fails as a value
    // the font size does not take.
    void fontSize_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<float>("title"); // 0: refused
        QTest::newRow("the default 10") << 10.0 << 12.0f;
        QTest::newRow("8: the title stays 12") << 8.0 << 12.0f;
        QTest::newRow("14: the title grows with the rows") << 14.0 << 14.0f;
        QTest::newRow("smallest") << 4.0 << 12.0f;
        QTest::newRow("largest") << 72.0 << 72.0f;
        QTest::newRow("below 4") << 3.99 << 0.0f;
        QTest::newRow("above 72") << 72.01 << 0.0f;
        QTest::newRow("not a number") << std::nan("") << 0.0f;
    }
    void fontSize() {
        QFETCH(double, size);
        QFETCH(float, title);
        ReportOptions options;
        options.fontSize = size;
        ReportLayoutInput in = input(900, 3, "T");
        try {
            in.baseFont = zp::layout::baseFont(options);
            QVERIFY(title > 0);
        } catch (const zp::Failure& f) {
            QCOMPARE(title, 0.0f);
            QCOMPARE(f.number(), 380);
            QVERIFY2(f.description().starts_with("Invalid property value: Font size cannot be "),
                     f.description().c_str());
            return;
        }
        CountingMeasure measure;
        const PagePlan plan = zp::layout::plan(in, measure);
        QCOMPARE(plan.rowFont.size, float(size));
        QCOMPARE(plan.headerFont.size, float(size));
        QCOMPARE(plan.titleFont.size, title);
    }

    void pageOutsideThePlan() {
        CountingMeasure measure;
        const PagePlan plan = zp::layout::plan(input(900, 32), measure);
        for (const std::int32_t n : {0, 4}) {
            try {
                (void)plan.page(n);
                QFAIL("no failure");
            } catch (const zp::Failure& f) {
                QCOMPARE(f.number(), 381);
                // Pages count from 1, as their footers do, unlike rows and columns.
                QCOMPARE(f.description(),
                         "Index out of range: page " + std::to_string(n) + " is not between 1 and 3");
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_PagePlan)
#include "tst_PagePlan.moc"
