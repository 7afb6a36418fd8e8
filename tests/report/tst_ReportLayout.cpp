#include "tests/report/ReportFixture.h"

#include <QTest>
#include <algorithm>
#include <cmath>

using zp::CellValue;
using zp::test::Box;
using zp::test::Content;
using zp::test::ReportFixture;

namespace {

QString edges(const std::vector<Box>& boxes) {
    QStringList list;
    for (const auto& b : boxes) {
        list << QStringLiteral("%1-%2").arg(b.x1).arg(b.x2);
    }
    return list.join(' ');
}

// Picks boxes of one kind from the log, passing over lines that boxLine does not read as a box. An
// empty colour matches every colour. The log order is kept, and callers that take front() or every
// second box depend on that.
std::vector<Box> boxesOf(const ReportFixture& f, bool filled, const std::string& colour = {}) {
    std::vector<Box> boxes;
    for (const auto& line : f.device.log()) {
        const auto b = zp::recording::boxLine(line);
        if (b && b->filled == filled && (colour.empty() || b->colour == colour)) {
            boxes.push_back(*b);
        }
    }
    return boxes;
}

QString printedTexts(const ReportFixture& f) {
    QStringList list;
    for (const auto& p : zp::test::printedOf(f.device.log())) {
        list << QString::fromStdString(p.text);
    }
    return list.join('|');
}

} // namespace

class tst_ReportLayout : public QObject {
    Q_OBJECT

private slots:
    // The whole conversation of the smallest report, in order: the page measured as it is painted,
    // then its record rendered; nothing read twice, nothing left out.
    void smallestReportInFull() {
        ReportFixture f(Content{100, 0, 370, 9000});
        f.grid.addColumn("A", "A", 45);
        f.grid.setRowCount(1);
        f.grid.setCellValue(0, 0, CellValue::text("x"));
        QVERIFY(f.print());
        QCOMPARE(QString::fromStdString(f.device.logText()),
                 QStringLiteral("Pointer 11\n"
                                "Geometry\n"
                                "TextHeight \"W\"\n"
                                "TextWidth \"A\" bold\n"
                                "TextHeight \"A\" bold\n"
                                "TextWidth \"x\"\n"
                                "TextHeight \"x\"\n"
                                "TextWidth \"Page 1\"\n"
                                "Fill 100,0 470,360 ButtonShadow\n"
                                "Fill 100,0 468,360 #F5F5F5\n"
                                "Fill 102,2 470,360 ButtonShadow\n"
                                "Fill 102,2 468,358 ButtonFace\n"
                                "Text \"A\" @110,62 bold\n"
                                "Outline 100,360 470,720 #010000\n"
                                "Text \"x\" @110,422\n"
                                "Text \"Page 1\" @-115,8640\n"
                                "Finish\n"
                                "Pointer 0"));
        QCOMPARE(f.device.endedDocuments(), 1);
        QVERIFY(f.messages.messages().empty());
        QCOMPARE(f.device.mousePointer(), zp::MousePointer::Default);
    }

    // Header cells convert the sum, row cells the product and then add.
    void cellEdges_data() {
        QTest::addColumn<int>("contentLeft");
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("headerEdges");
        QTest::addColumn<QString>("rowEdges");
        QTest::newRow("widths scaled by 2 span the content")
            << 100 << 370 << QList<int>{45, 60, 80} << 720 << "100-190 190-310 310-470"
            << "100-190 190-310 310-470";
        QTest::newRow("2.5 twips per pixel from 601: 603.5 goes to 604, the row cell ends at 603")
            << 601 << 5 << QList<int>{1, 1} << 1440 << "601-604 604-606"
            << "601-603 603-605";
    }

    void cellEdges() {
        QFETCH(int, contentLeft);
        QFETCH(int, contentWidth);
        QFETCH(QList<int>, widths);
        QFETCH(int, dpi);
        QFETCH(QString, headerEdges);
        QFETCH(QString, rowEdges);
        ReportFixture f(Content{contentLeft, 0, contentWidth, 9000, dpi});
        for (int i = 0; i < widths.size(); ++i) {
            const std::string key(1, static_cast<char>('A' + i));
            f.grid.addColumn(key, key, static_cast<std::int16_t>(widths[i]));
        }
        f.grid.setRowCount(1);
        QVERIFY(f.print());
        // Each cell's first box is its outline; the second shadow box starts a pixel in.
        std::vector<Box> outer;
        const auto shadows = boxesOf(f, true, "ButtonShadow");
        for (std::size_t i = 0; i < shadows.size(); i += 2) {
            outer.push_back(shadows[i]);
        }
        QCOMPARE(edges(outer), headerEdges);
        QCOMPARE(edges(boxesOf(f, false)), rowEdges);
    }

    void rowHeightFromTheBaseFont_data() {
        QTest::addColumn<float>("heightOfW");
        QTest::addColumn<int>("rowHeight"); // 0: overflow
        QTest::newRow("240") << 240.0f << 360;
        // The row height is one and a half times the height of W, with halves going to the even
        // number: 337.5 gives 338, but 352.5 in the next case gives 352.
        QTest::newRow("225: 337.5 goes to 338") << 225.0f << 338;
        QTest::newRow("235: 352.5 goes to 352") << 235.0f << 352;
        // 21900 * 1.5 = 32850 is past 32767, the largest signed 16-bit value, so the report must
        // fail instead of wrapping round.
        QTest::newRow("past 16 bits") << 21900.0f << 0;
    }

    void rowHeightFromTheBaseFont() {
        QFETCH(float, heightOfW);
        QFETCH(int, rowHeight);
        ReportFixture f(Content{100, 0, 370, 9000});
        f.device.setTextHeight("W", heightOfW);
        f.addColumns({10});
        f.grid.setRowCount(1);
        const bool printed = f.print();
        QCOMPARE(printed, rowHeight != 0);
        if (rowHeight == 0) {
            QCOMPARE(QString::fromStdString(f.messages.messages().at(0).text), QStringLiteral("6  Overflow"));
            QVERIFY(f.linesStartingWith("Line").empty());
            return;
        }
        // Without a title the header band starts at 0, so its bottom equals the row height and the
        // first row ends at twice that.
        const auto header = boxesOf(f, true).front();
        const auto row = boxesOf(f, false).front();
        QCOMPARE(header.y2, double(rowHeight));
        QCOMPARE(row.y1, double(rowHeight));
        QCOMPARE(row.y2, double(2 * rowHeight));
    }

    // Visible columns in display order; for each position only the first column holding it.
    void columnPlan_data() {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("visible");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QString>("captions"); // empty: the report fails with a division by zero
        QTest::newRow("as added") << QList<int>{0, 1, 2} << QList<int>{1, 1, 1} << QList<int>{10, 10, 10}
                                  << "A|B|C";
        QTest::newRow("order C, A, B with A hidden")
            << QList<int>{1, 2, 0} << QList<int>{0, 1, 1} << QList<int>{10, 10, 10} << "C|B";
        QTest::newRow("shared position: the lower index only")
            << QList<int>{0, 0, 1} << QList<int>{1, 1, 1} << QList<int>{10, 10, 10} << "A|C";
        QTest::newRow("shared position held by a hidden column")
            << QList<int>{0, 0, 1} << QList<int>{0, 1, 1} << QList<int>{10, 10, 10} << "C";
        QTest::newRow("position outside the range")
            << QList<int>{0, 6, 1} << QList<int>{1, 1, 1} << QList<int>{10, 10, 10} << "A|C";
        QTest::newRow("position one past the last")
            << QList<int>{0, 3, 1} << QList<int>{1, 1, 1} << QList<int>{10, 10, 10} << "A|C";
        QTest::newRow("negative position")
            << QList<int>{0, -1, 1} << QList<int>{1, 1, 1} << QList<int>{10, 10, 10} << "A|C";
        QTest::newRow("every column hidden")
            << QList<int>{0, 1, 2} << QList<int>{0, 0, 0} << QList<int>{10, 10, 10} << "";
        QTest::newRow("visible columns all of width 0")
            << QList<int>{0, 1, 2} << QList<int>{1, 0, 1} << QList<int>{0, 10, 0} << "";
    }

    void columnPlan() {
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, visible);
        QFETCH(QList<int>, widths);
        QFETCH(QString, captions);
        // Wide enough that every caption fits its cell less an inset on each side.
        ReportFixture f(Content{100, 0, 740, 9000});
        for (int c = 0; c < 3; ++c) {
            const std::string key(1, static_cast<char>('A' + c));
            f.grid.addColumn(key, key, static_cast<std::int16_t>(widths[c]));
            f.grid.setColumnPosition(c, positions[c]);
            f.grid.setColumnVisible(c, visible[c] != 0);
        }
        f.grid.setCallLog(zp::MemoryGrid::CallLog::On);
        const bool printed = f.print();
        QCOMPARE(printed, !captions.isEmpty());
        const auto& calls = f.grid.calls();
        QCOMPARE(std::count(calls.begin(), calls.end(), "columnCount"), 1);
        if (captions.isEmpty()) {
            QCOMPARE(f.messages.messages().size(), std::size_t{1});
            QCOMPARE(QString::fromStdString(f.messages.messages()[0].text),
                     QStringLiteral("11  Division by zero"));
            QCOMPARE(QString::fromStdString(f.messages.messages()[0].title), QStringLiteral("ZorvanePrint"));
            QVERIFY(f.linesStartingWith("Line").empty());
            QVERIFY(f.linesStartingWith("Text \"").empty());
            QCOMPARE(f.device.mousePointer(), zp::MousePointer::Default);
            return;
        }
        QCOMPARE(printedTexts(f), captions + "|Page 1");
    }

    void title_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("contentTop");
        QTest::addColumn<QString>("titlePrint"); // the title's line, underlined at 12 points
        QTest::addColumn<int>("headerTop");
        QTest::newRow("no title: no 12-point font, the band at the very top") << "" << 200 << "" << 0;
        QTest::newRow("centred on half the content width, two heights of W above the band")
            << "Report" << 0 << "Text \"Report\" @135,288 12 underline" << 1056;
        QTest::newRow("below the top margin")
            << "Report" << 200 << "Text \"Report\" @135,488 12 underline" << 1256;
        QTest::newRow("spaces are a title, wider than the page starts left of it")
            << "      " << 0 << "Text \"      \" @-175,288 12 underline" << 1056;
    }

    void title() {
        QFETCH(QString, title);
        QFETCH(int, contentTop);
        QFETCH(QString, titlePrint);
        QFETCH(int, headerTop);
        ReportFixture f(Content{100, contentTop, 370, 9000});
        f.device.setTextWidth("Report", 100);
        f.addColumns({10});
        QVERIFY(f.print(title.toStdString()));
        const auto& log = f.device.log();
        // The title is measured at 12 points and printed underlined; the rows' height of "W" in
        // the base font.
        QCOMPARE(std::count(log.begin(), log.end(), "TextHeight \"W\" 12") > 0, !title.isEmpty());
        const auto printed = std::find_if(log.begin(), log.end(),
                                          [](const std::string& l) { return l.starts_with("Text \""); });
        if (title.isEmpty()) {
            QVERIFY(!printed->starts_with("Text \"Report"));
        } else {
            QCOMPARE(QString::fromStdString(*printed), titlePrint);
            QVERIFY(std::find(log.begin(), log.end(), "TextHeight \"W\"") != log.end());
        }
        QCOMPARE(boxesOf(f, true).front().y1, double(headerTop));
    }

    // Where a text starts for each alignment value, in the header (bold caption) and in a cell;
    // the second row's cell is always left-aligned, as alignment is taken cell by cell. Insets
    // and the one-pixel drop are counted in whole twips of the device pixel: 2 at 720 dpi, 5 at
    // 300 dpi (4.8 twips).
    void textPlacement_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("contentLeft");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("headerX");
        QTest::addColumn<double>("cellX");
        QTest::newRow("left: five pixels in") << 720 << 100 << 0 << 110.0 << 110.0;
        // Column A gets 1801 / 3600 of 1800 twips, which is 900.5. A text 400 wide then starts at
        // 100 + (900.5 - 400) / 2 = 350.25; rounding the cell width to 900 first would give 350.
        QTest::newRow("centre on the unrounded width 900.5") << 720 << 100 << 1 << 350.25 << 350.25;
        QTest::newRow("right: five pixels in from the unrounded edge") << 720 << 100 << 2 << 590.5 << 590.5;
        // The cell's right edge, 1000.5, rounds to 1000. The last box of a header cell is drawn
        // one pixel in and ends at 998, while a row cell has just its outline, ending at 1000. The
        // text therefore depends on the boxes being drawn before it.
        QTest::newRow("3: no X, at the last box's second corner") << 720 << 100 << 3 << 998.0 << 1000.0;
        QTest::newRow("-1 likewise") << 720 << 100 << -1 << 998.0 << 1000.0;
        // A pixel is 1440 / 300 = 4.8 twips and is rounded to 5 before it is multiplied, so the
        // text starts at 96 + 5 * 5 = 121. Rounding after multiplying would give 120.
        QTest::newRow("300 dpi, left: 25 twips in") << 300 << 96 << 0 << 121.0 << 121.0;
        QTest::newRow("300 dpi, right: 25 twips in from the unrounded edge")
            << 300 << 96 << 2 << 571.5 << 571.5;
    }

    void textPlacement() {
        QFETCH(int, dpi);
        QFETCH(int, contentLeft);
        QFETCH(int, alignment);
        QFETCH(double, headerX);
        QFETCH(double, cellX);
        ReportFixture f(Content{contentLeft, 0, 1800, 9000, dpi});
        const double pixel = std::nearbyint(1440.0 / dpi);
        f.device.setTextWidth("Cap", 400);
        f.device.setTextWidth("abc", 400);
        f.grid.addColumn("A", "Cap", 1801, alignment);
        f.grid.addColumn("B", "B", 1799);
        f.grid.setRowCount(2);
        f.grid.setCellValue(0, 0, CellValue::text("abc"));
        f.grid.setCellValue(1, 0, CellValue::text("abc"));
        f.grid.setCellAlign(0, 0, alignment);
        QVERIFY(f.print());
        const auto printed = zp::test::printedOf(f.device.log());
        // Cap, B, row 1: abc, "", row 2: abc, "", footer
        QCOMPARE(printed.size(), std::size_t{7});
        QCOMPARE(printed[0].text, std::string("Cap"));
        QCOMPARE(printed[0].x, headerX);
        QCOMPARE(printed[0].y, 60.0 + pixel);
        QCOMPARE(printed[2].x, cellX);
        QCOMPARE(printed[2].y, 420.0 + pixel);
        QCOMPARE(printed[4].x, contentLeft + 5 * pixel);
        QCOMPARE(printed[4].y, 780.0 + pixel);
    }
};

QTEST_GUILESS_MAIN(tst_ReportLayout)
#include "tst_ReportLayout.moc"
