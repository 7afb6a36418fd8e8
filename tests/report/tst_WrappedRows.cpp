#include "platform/core/GridSource.h"
#include "platform/core/TextMeasure.h"
#include "report/PageCells.h"
#include "report/PagePainter.h"
#include "report/ReportLayout.h"
#include "report/WrappedRow.h"

#include <QStringList>
#include <QTest>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using zp::PageBands;
using zp::PagePlan;
using zp::PageRecord;
using zp::ReportColumn;
using zp::ReportLayoutInput;
using zp::ReportOptions;
using zp::TextFont;

namespace {

// Every byte 10 twips wide; a line of the 10-point font 40 twips high, of the 12-point title 10.
// With two twips a pixel: rows of 60, lines of 40 with insets of 10, so a row of n lines is
// 40n + 20 high (60 for one), and a title puts the header band at 100.
struct ByteMeasure final : zp::TextMeasure {
    float textWidth(std::string_view text, const TextFont&) override { return 10.0f * float(text.size()); }
    float textHeight(std::string_view, const TextFont& font) override {
        return font.size == 12.0f ? 10.0f : 40.0f;
    }
};

// One column of texts, 370 twips wide on the page (the room of 360 takes 35 bytes a line).
struct TextGrid final : zp::GridSource {
    std::vector<std::string> texts;
    std::string caption = "A";
    zp::VerticalAlign vertical = zp::VerticalAlign::Top;
    std::int32_t columnCount() override { return 1; }
    std::int32_t rowCount() override { return std::int32_t(texts.size()); }
    std::string columnHeader(std::int32_t) override { return caption; }
    bool columnVisible(std::int32_t) override { return true; }
    std::int32_t columnPosition(std::int32_t) override { return 0; }
    std::int32_t columnWidth(std::int32_t) override { return 185; }
    zp::HorizontalAlign columnHeaderAlign(std::int32_t) override { return zp::align::Left; }
    zp::CellValue cellValue(std::int32_t row, std::int32_t) override {
        return zp::CellValue::takeText(std::string(texts.at(std::size_t(row))));
    }
    zp::HorizontalAlign cellAlign(std::int32_t, std::int32_t) override { return zp::align::Left; }
    zp::VerticalAlign cellVerticalAlign(std::int32_t, std::int32_t) override { return vertical; }
};

// Two columns of 20 pixels (300 twips at their own widths): one column page each.
struct TwoColumns final : zp::GridSource {
    std::vector<std::string> left, right;
    std::int32_t columnCount() override { return 2; }
    std::int32_t rowCount() override { return std::int32_t(left.size()); }
    std::string columnHeader(std::int32_t column) override { return column ? "R" : "L"; }
    bool columnVisible(std::int32_t) override { return true; }
    std::int32_t columnPosition(std::int32_t column) override { return column; }
    std::int32_t columnWidth(std::int32_t) override { return 20; }
    zp::HorizontalAlign columnHeaderAlign(std::int32_t) override { return zp::align::Left; }
    zp::CellValue cellValue(std::int32_t row, std::int32_t column) override {
        return zp::CellValue::takeText(std::string((column ? right : left).at(std::size_t(row))));
    }
    zp::HorizontalAlign cellAlign(std::int32_t, std::int32_t) override { return zp::align::Left; }
};

// A text of that many lines, by hard breaks.
std::string linesOf(int lines) {
    std::string text = "x";
    for (int i = 1; i < lines; ++i)
        text += "\nx";
    return text;
}

// Rows of the given lines each; n x m: n rows of m lines.
std::vector<std::string> rows(const QList<int>& lines) {
    std::vector<std::string> texts;
    for (const int n : lines)
        texts.push_back(linesOf(n));
    return texts;
}

QList<int> repeated(int count, int lines) {
    return QList<int>(count, lines);
}

// Content from (100, 0), 370 wide and 900 high, two twips a pixel: the rows' bottom is 780.
ReportLayoutInput input(zp::GridSource& grid, ReportOptions options, std::string title = "T") {
    ReportLayoutInput in;
    in.page = zp::PageGeometry{100 + 370 + 720 + 620, 900 + 504, 620, 360, 2.0f, 2.0f};
    in.columns = zp::layout::printedColumns(grid);
    in.rowCount = grid.rowCount();
    in.title = std::move(title);
    options.textOverflow = ReportOptions::TextOverflow::Wrap;
    in.options = options;
    return in;
}

PagePlan wrappedPlan(TextGrid& grid, const ReportOptions& options, zp::TextMeasure& measure) {
    PagePlan plan = zp::layout::plan(input(grid, options), measure);
    plan.takeRows(zp::wrappedRowPages(plan, grid, measure));
    return plan;
}

QString rowsOf(const PageBands& b) {
    return b.rowCount == 0 ? QStringLiteral("-")
                           : QStringLiteral("%1-%2@%3")
                                 .arg(b.firstRow + 1)
                                 .arg(b.firstRow + b.rowCount)
                                 .arg(b.firstRowTop);
}

struct Drawn {
    QStringList texts;
    QList<float> ys;
    std::vector<zp::PageBox> outlines;
};

Drawn drawn(const PageRecord& record) {
    Drawn d;
    for (const PageRecord::Item& item : record.items()) {
        if (const auto* text = std::get_if<PageRecord::Text>(&item)) {
            d.texts << QString::fromUtf8(record.text(*text));
            d.ys << text->y;
        } else if (const auto* outline = std::get_if<PageRecord::Outline>(&item)) {
            d.outlines.push_back(outline->box);
        }
    }
    return d;
}

} // namespace

class tst_WrappedRows : public QObject {
    Q_OBJECT

private slots:
    // Pages from the running sums of the rows' heights, rows from 1 and the top of each page's
    // first band: with a title page 1's rows start at 160, a later page's at 100; every row's
    // band ends before 780.
    void pages_data() {
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<ReportOptions::HeaderBand>("band");
        QTest::addColumn<QStringList>("pages");
        const auto first = ReportOptions::HeaderBand::FirstPage;
        QTest::newRow("one-line rows page as shortened ones do")
            << repeated(32, 1) << 0 << first << QStringList{"1-10@160", "11-21@100", "22-32@100"};
        QTest::newRow("one tall row moves to the next page, which takes fewer")
            << (repeated(9, 1) << 3 << repeated(10, 1)) << 0 << first
            << QStringList{"1-9@160", "10-18@100", "19-20@100"};
        QTest::newRow("a row taller than a page stands alone")
            << QList<int>{1, 30, 1} << 0 << first << QStringList{"1-1@160", "2-2@100", "3-3@100"};
        QTest::newRow("a first row taller than any page stays on page 1")
            << QList<int>{30, 1} << 0 << first << QStringList{"1-1@160", "2-2@100"};
        QTest::newRow("a first row that fits a later page whole waits for it")
            << QList<int>{16, 1} << 0 << first << QStringList{"-", "1-1@100", "2-2@100"};
        QTest::newRow("maxLines: rows no taller than their lines shown")
            << repeated(20, 3) << 1 << first << QStringList{"1-10@160", "11-20@100"};
        QTest::newRow("header on every page: every page's rows below it")
            << repeated(23, 2) << 0 << ReportOptions::HeaderBand::EveryPage
            << QStringList{"1-6@160", "7-12@160", "13-18@160", "19-23@160"};
    }
    void pages() {
        QFETCH(QList<int>, lines);
        QFETCH(int, maxLines);
        QFETCH(ReportOptions::HeaderBand, band);
        QFETCH(QStringList, pages);
        TextGrid grid;
        grid.texts = rows(lines);
        ByteMeasure measure;
        ReportOptions options;
        options.maxLines = maxLines;
        options.headerBand = band;
        const PagePlan plan = wrappedPlan(grid, options, measure);
        QStringList got;
        std::int32_t next = 0;
        for (std::int32_t n = 1; n <= plan.pageCount(); ++n) {
            const PageBands b = plan.page(n);
            got << rowsOf(b);
            QCOMPARE(b.firstRow, next);
            next += b.rowCount;
            for (std::int32_t r = b.firstRow; r < b.firstRow + b.rowCount; ++r)
                QCOMPARE(plan.pageOfRow(r), n);
        }
        QCOMPARE(got, pages);
        QCOMPARE(next, std::int32_t(lines.size()));
    }

    // A row is as tall as its tallest cell's lines, wrapped or broken, never less than a row.
    void rowHeights_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("height");
        QTest::newRow("empty: a plain row") << "" << 0 << 60;
        QTest::newRow("one line: a plain row") << "x" << 0 << 60;
        QTest::newRow("ten words of ten, three a line: four lines")
            << QStringList(10, QStringLiteral("wwwwwwwwww")).join(' ') << 0 << 180;
        QTest::newRow("a word of 80 bytes: three lines") << QString(80, QLatin1Char('w')) << 0 << 140;
        QTest::newRow("at most two lines") << QString(80, QLatin1Char('w')) << 2 << 100;
    }
    void rowHeights() {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(int, height);
        TextGrid grid;
        grid.texts = {text.toStdString()};
        ByteMeasure measure;
        ReportOptions options;
        options.maxLines = maxLines;
        const PagePlan plan = zp::layout::plan(input(grid, options), measure);
        const zp::PageCells cells(plan, grid, 0, 1);
        QCOMPARE(zp::wrappedHeights(plan, cells, 0, 1, measure), std::vector<std::int32_t>{height});
    }

    // A caption too long for its cell wraps, and the band grows to it on every page that has it.
    void wrappedCaption() {
        TextGrid grid;
        grid.caption = std::string(40, 'C'); // 35 bytes fit the room: two lines
        grid.texts = rows(repeated(12, 1));
        ByteMeasure measure;
        ReportOptions options;
        options.headerBand = ReportOptions::HeaderBand::EveryPage;
        const PagePlan plan = wrappedPlan(grid, options, measure);
        QCOMPARE(plan.headerHeight, 100);
        QCOMPARE(plan.columns[0].captionLines,
                 (std::vector<std::string>{std::string(35, 'C'), std::string(5, 'C')}));
        // Rows from 200: nine fit before 780.
        QCOMPARE(rowsOf(plan.page(1)), QStringLiteral("1-9@200"));
        QCOMPARE(rowsOf(plan.page(2)), QStringLiteral("10-12@200"));
        zp::PagePainter painter(plan, grid, measure);
        for (const std::int32_t n : {1, 2}) {
            const Drawn d = drawn(painter.paint(n));
            const qsizetype at = d.texts.indexOf(QString(35, QLatin1Char('C')));
            QVERIFY(at >= 0);
            QCOMPARE(d.texts.at(at + 1), QString(5, QLatin1Char('C')));
            QCOMPARE(d.ys.at(at), 110.0f); // one inset below the band's top
            QCOMPARE(d.ys.at(at + 1), 150.0f);
        }
    }

    // Columns at their own widths on two column pages: the rows' pages come from every column's
    // lines (a row is as tall as its tallest cell on either page), each column page prints them
    // all, and a cell's lines are those of its own column.
    void columnPages() {
        TwoColumns grid;
        for (int r = 0; r < 12; ++r) {
            grid.left.push_back("x");
            grid.right.push_back(linesOf(r == 0 ? 9 : 3));
        }
        ByteMeasure measure;
        ReportOptions options;
        options.width = ReportOptions::Width::Natural;
        const ReportLayoutInput in = input(grid, options);
        PagePlan plan = zp::layout::plan(in, measure);
        plan.takeRows(zp::wrappedRowPages(plan, grid, measure));
        QCOMPARE(plan.columnPageCount(), 2);
        // Row 1 of 9 lines (380) from 160, then rows of 3 lines (140) while they end before 780:
        // page 1 takes rows 1 and 2; later pages from 100 take four.
        QCOMPARE(plan.pages, 4);
        QCOMPARE(plan.pageCount(), 8);
        QStringList rowsDown;
        for (std::int32_t n = 1; n <= plan.pages; ++n)
            rowsDown << rowsOf(plan.page(n));
        QCOMPARE(rowsDown, (QStringList{"1-2@160", "3-6@100", "7-10@100", "11-12@100"}));
        // Page 5 is the first of the second column page: the right column's nine lines.
        const Drawn d = drawn(zp::PagePainter(plan, grid, measure).paint(5));
        QCOMPARE(d.texts.count(QStringLiteral("x")), 9 + 3);
        QCOMPARE(plan.page(5).firstRow, 0);
    }

    // A row is as tall as its tallest cell on every page across, wherever that cell prints: the
    // bands of a page of rows stand at the same tops and bottoms on each column page, the rows
    // below a tall one lined up, and a row cut at the page's room cut alike on both.
    void rowBandsAcross_data() {
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<QList<int>>("right");
        QTest::addColumn<int>("rowPage");
        QTest::addColumn<QList<float>>("bottoms");
        const QList<int> ones = repeated(6, 1);
        QList<int> tall = ones;
        tall[0] = 9; // 380 from 160
        QList<int> taller = ones;
        taller[1] = 30; // cut at 760 on page 2, from 100
        QTest::newRow("the tall cell on the second column page")
            << ones << tall << 1 << QList<float>{540, 600, 660, 720};
        QTest::newRow("the tall cell on the first column page")
            << tall << ones << 1 << QList<float>{540, 600, 660, 720};
        QTest::newRow("a cell taller than the page, cut on both") << ones << taller << 2 << QList<float>{760};
    }
    void rowBandsAcross() {
        QFETCH(QList<int>, left);
        QFETCH(QList<int>, right);
        QFETCH(int, rowPage);
        QFETCH(QList<float>, bottoms);
        TwoColumns grid;
        grid.left = rows(left);
        grid.right = rows(right);
        ByteMeasure measure;
        ReportOptions options;
        options.width = ReportOptions::Width::Natural;
        PagePlan plan = zp::layout::plan(input(grid, options), measure);
        plan.takeRows(zp::wrappedRowPages(plan, grid, measure));
        QCOMPARE(plan.columnPageCount(), 2);
        zp::PagePainter painter(plan, grid, measure);
        for (const std::int32_t across : {rowPage, rowPage + plan.pages}) {
            const Drawn d = drawn(painter.paint(across));
            QList<float> got;
            for (const zp::PageBox& band : d.outlines)
                got << band.y2;
            QCOMPARE(got, bottoms);
            QCOMPARE(d.outlines.front().y1, float(plan.page(across).firstRowTop));
            // From the cells read for the page, as the page threads paint it.
            QCOMPARE(painter.paint(zp::PageCells(plan, grid, across)), painter.paint(across));
        }
    }

    // A row taller than its page's room shows the lines that fit, the last ending in "...";
    // its band ends before the rows' bottom. Lines stand one inset below the row's top, or
    // centred where the grid says so.
    void paintedRows_data() {
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<zp::VerticalAlign>("vertical");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shownLines");
        QTest::addColumn<float>("firstY");
        QTest::addColumn<float>("bottom");
        // Centred: the three lines' 120 in the band's 140, one pixel down. Page 2 starts at 100: 16 lines of
        // 40 and the insets end at 760, before 780.
        QTest::newRow("cut at the page's room")
            << QList<int>{1, 30} << zp::VerticalAlign::Top << 2 << 16 << 110.0f << 760.0f;
        QTest::newRow("a first row cut on page 1")
            << QList<int>{30} << zp::VerticalAlign::Top << 1 << 14 << 170.0f << 740.0f;
        QTest::newRow("whole") << QList<int>{3} << zp::VerticalAlign::Top << 1 << 3 << 170.0f << 300.0f;
        QTest::newRow("centred") << QList<int>{3} << zp::VerticalAlign::Center << 1 << 3 << 172.0f << 300.0f;
    }
    void paintedRows() {
        QFETCH(QList<int>, lines);
        QFETCH(zp::VerticalAlign, vertical);
        QFETCH(int, page);
        QFETCH(int, shownLines);
        QFETCH(float, firstY);
        QFETCH(float, bottom);
        TextGrid grid;
        grid.texts = rows(lines);
        grid.vertical = vertical;
        ByteMeasure measure;
        const PagePlan plan = wrappedPlan(grid, {}, measure);
        const PageBands bands = plan.page(page);
        const Drawn d = drawn(zp::PagePainter(plan, grid, measure).paint(page));
        // The title (page 1), the caption, the row's lines, the footer.
        const qsizetype from = page == 1 ? 2 : 0;
        const QStringList shown = d.texts.mid(from, shownLines);
        QCOMPARE(d.texts.size(), from + shownLines + 1);
        QCOMPARE(d.ys.at(from), firstY);
        const bool cut = shownLines < lines.back();
        // The rest of the text, its lines run together, shortened into the last line shown.
        QVERIFY2(cut ? shown.back().startsWith("x x") && shown.back().endsWith("...") : shown.back() == "x",
                 qPrintable(shown.back()));
        for (qsizetype k = 1; k < shown.size(); ++k)
            QCOMPARE(d.ys.at(from + k), firstY + 40.0f * float(k));
        const zp::PageBox& band = d.outlines.back();
        QCOMPARE(band.y1, float(bands.firstRowTop));
        QCOMPARE(band.y2, bottom);
        QVERIFY(band.y2 < float(plan.rows.room().bottom));
        // The painter reading the grid and the one given the page's cells record the same page.
        QCOMPARE(zp::PagePainter(plan, grid, measure).paint(zp::PageCells(plan, grid, page)),
                 zp::PagePainter(plan, grid, measure).paint(page));
    }
};

QTEST_GUILESS_MAIN(tst_WrappedRows)
#include "tst_WrappedRows.moc"
