#include "platform/testing/TextOracle.h"
#include "report/CellFitting.h"
#include "tests/report/ReportFixture.h"
#include "tests/support/Watchdog.h"

#include <QTest>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

using zp::CellFit;
using zp::CellValue;
using zp::TextKind;
using zp::test::Box;
using zp::test::Content;
using zp::test::Printed;
using zp::test::ReportFixture;

Q_DECLARE_METATYPE(zp::CellFit)
Q_DECLARE_METATYPE(zp::TextKind)
Q_DECLARE_METATYPE(zp::CellValue)

namespace {

// The header cells in the order drawn, each its box (the first of its four fills) and the
// caption printed on it.
struct HeaderCell {
    Box box;
    Printed caption;
};
std::vector<HeaderCell> headerOf(const std::vector<std::string>& log) {
    std::vector<HeaderCell> cells;
    std::optional<Box> open;
    for (const auto& line : log) {
        const auto box = zp::recording::boxLine(line);
        if (box && box->filled && !open) {
            open = box;
        } else if (const auto printed = open ? zp::recording::printedLine(line) : std::nullopt) {
            cells.push_back({*open, *printed});
            open.reset();
        } else if (box && !box->filled) {
            break; // the rows
        }
    }
    return cells;
}

// The row cells in the order drawn: each outline with the text printed in it.
std::vector<std::pair<Box, Printed>> rowCellsOf(const std::vector<std::string>& log) {
    std::vector<std::pair<Box, Printed>> cells;
    std::optional<Box> open;
    for (const auto& line : log) {
        const auto box = zp::recording::boxLine(line);
        if (box && !box->filled) {
            open = box;
        } else if (const auto printed = open ? zp::recording::printedLine(line) : std::nullopt) {
            cells.emplace_back(*open, *printed);
            open.reset();
        }
    }
    return cells;
}

// The shortening rule as users know it, one character at a time, in the header's bold font; a
// caption that does not fit even as "..." is left out.
std::string shortenedOneAtATime(zp::TextMeasure& measure, std::string text, double room) {
    const zp::TextFont bold{10.0f, true};
    std::string shown = text;
    while (!text.empty() && !(static_cast<double>(measure.textWidth(shown, bold)) < room)) {
        text = std::string(zp::test::withoutLastCharacter(text));
        shown = text + "...";
    }
    return static_cast<double>(measure.textWidth(shown, bold)) < room ? shown : std::string();
}

} // namespace

// How a cell's text is shown: numbers whole, smaller or as marks, never cut; texts shortened;
// captions inside their cells.
class tst_CellFitting : public QObject {
    Q_OBJECT

private slots:
    // The recording device's characters are 10 twips per point wide: "12345" is 500 at 10 points,
    // 50 per point; "#" 100. Sizes are whole tenths of a point below the font's, down to 70 %.
    void numberRule_data() {
        QTest::addColumn<TextKind>("kind");
        QTest::addColumn<float>("size");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<float>("shownSize");
        QTest::addColumn<CellFit>("fit");
        const TextKind number = TextKind::Number;
        QTest::newRow("fits as it is") << number << 10.0f << 501.0 << "12345" << 10.0f << CellFit::Whole;
        QTest::newRow("just at the limit: the next tenth down")
            << number << 10.0f << 500.0 << "12345" << 9.9f << CellFit::Smaller;
        QTest::newRow("fits smaller") << number << 10.0f << 451.0 << "12345" << 9.0f << CellFit::Smaller;
        QTest::newRow("down to 70 %") << number << 10.0f << 351.0 << "12345" << 7.0f << CellFit::Smaller;
        QTest::newRow("not even at 70 %: the marks that fit")
            << number << 10.0f << 350.0 << "###" << 10.0f << CellFit::Marks;
        QTest::newRow("no mark fits: one all the same")
            << number << 10.0f << 50.0 << "#" << 10.0f << CellFit::Marks;
        QTest::newRow("8.25 points: whole tenths below it")
            << number << 8.25f << 400.0 << "12345" << 7.9f << CellFit::Smaller;
        QTest::newRow("8.25 points: 5.8 is the smallest, 70 % rounded up")
            << number << 8.25f << 291.0 << "12345" << 5.8f << CellFit::Smaller;
        QTest::newRow("8.25 points: marks of the cell's size")
            << number << 8.25f << 290.0 << "###" << 8.25f << CellFit::Marks;
        QTest::newRow("a text of digits is shortened")
            << TextKind::Text << 10.0f << 451.0 << "1..." << 10.0f << CellFit::Text;
    }
    void numberRule() {
        QFETCH(TextKind, kind);
        QFETCH(float, size);
        QFETCH(double, limit);
        QFETCH(QString, shown);
        QFETCH(float, shownSize);
        QFETCH(CellFit, fit);
        zp::RecordingPrinterCatalog device;
        zp::TextFont font;
        font.size = size;
        const zp::FittedCell fitted = zp::fitCell("12345", kind, limit, device.printer(), font);
        QCOMPARE(QString::fromStdString(fitted.text), shown);
        QCOMPARE(fitted.font.size, shownSize);
        QCOMPARE(fitted.fit, fit);
        // The size's first probe lands where the width measured puts it, the marks' count where
        // the width of one puts it: a few measurements.
        QVERIFY2(device.log().size() <= 5, qPrintable(QString::fromStdString(device.logText())));
        QVERIFY(fitted.width);
        QCOMPARE(*fitted.width, device.printer().textWidth(fitted.text, fitted.font));
    }

    // What the grid says a cell is decides, never its text: numbers of every kind print whole in
    // a smaller size, right-aligned one inset inside the cell and centred in the band as a text
    // of the row font is; the same digits as a text are cut. The cell is 480 wide, its limit
    // 470; 7.0 points make "1234567" 490 wide, so it shows as marks.
    void numbersInTheReport_data() {
        QTest::addColumn<CellValue>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("font");
        QTest::newRow("integer") << CellValue::integer(123456) << "123456"
                                 << "7.8";
        QTest::newRow("double") << CellValue::number(0.0625) << "0.0625"
                                << "7.8";
        QTest::newRow("number as the grid writes it") << CellValue::takeNumberText("807.00") << "807.00"
                                                      << "7.8";
        QTest::newRow("too wide even at 70 %") << CellValue::takeNumberText("1234567") << "####"
                                               << "";
        QTest::newRow("digits in a text") << CellValue::text("123456") << "1..."
                                          << "";
        QTest::newRow("a number that fits") << CellValue::integer(12) << "12"
                                            << "";
    }
    void numbersInTheReport() {
        QFETCH(CellValue, value);
        QFETCH(QString, shown);
        QFETCH(QString, font);
        ReportFixture f(Content{100, 0, 480, 9000});
        f.grid.addColumn("N", "N", 48);
        f.grid.columnByKey("N").setAlign(zp::align::Right);
        f.grid.setRowCount(1);
        f.grid.setCellValue(0, 0, value);
        QVERIFY(f.print());
        const auto cells = rowCellsOf(f.device.log());
        QCOMPARE(cells.size(), std::size_t{1});
        const auto& [box, printed] = cells[0];
        QCOMPARE(QString::fromStdString(printed.text), shown);
        QCOMPARE(QString::fromStdString(printed.font), font);
        zp::RecordingPrinterCatalog reference;
        zp::TextFont drawn;
        drawn.size = font.isEmpty() ? 10.0f : font.toFloat();
        const double width = reference.printer().textWidth(printed.text, drawn);
        QVERIFY(std::abs(printed.x + width - (box.x2 - 10)) < 0.01); // one inset of five 2-twip pixels
        const double rowHeight = box.y2 - box.y1;
        const double height = reference.printer().textHeight(printed.text, drawn);
        QVERIFY(std::abs(printed.y - ((rowHeight - height) / 2 + box.y1 + 2)) < 0.01);
    }

    // Wrapped reports too never break a number: it stays one line, whole, smaller or as marks, and is
    // told as in a shortened report, on one thread or on a device's workers; a text of digits wraps.
    void numbersInAWrappedReport_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<CellValue>("value");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("told");
        for (const int threads : {0, 4}) {
            const QByteArray on = threads == 0 ? " (one thread)" : " (four workers)";
            QTest::newRow("smaller" + on)
                << threads << CellValue::integer(123456) << QStringList{"123456"} << "7.8" << true;
            QTest::newRow("too wide even at 70 %" + on)
                << threads << CellValue::takeNumberText("1234567") << QStringList{"####"} << "" << true;
            QTest::newRow("digits in a text" + on)
                << threads << CellValue::text("123456") << QStringList{"1234", "56"} << "" << false;
        }
    }
    void numbersInAWrappedReport() {
        QFETCH(int, threads);
        QFETCH(CellValue, value);
        QFETCH(QStringList, shown);
        QFETCH(QString, font);
        QFETCH(bool, told);
        ReportFixture f(Content{100, 0, 480, 9000});
        f.device.setParallelPages(threads);
        f.grid.addColumn("N", "N", 48);
        f.grid.columnByKey("N").setAlign(zp::align::Right);
        f.grid.setRowCount(2);
        f.grid.setCellValue(0, 0, value);
        f.grid.setCellValue(1, 0, value);
        zp::ReportOptions options;
        options.textOverflow = zp::ReportOptions::TextOverflow::Wrap;
        QVERIFY(f.module.printReport(f.grid, {}, options));
        // Every text printed in the rows, each line of each cell, but for the footer.
        QStringList texts;
        QStringList fonts;
        bool rows = false;
        for (const auto& line : f.device.log()) {
            const auto box = zp::recording::boxLine(line);
            rows = rows || (box && !box->filled);
            const auto printed = rows ? zp::recording::printedLine(line) : std::nullopt;
            if (printed && printed->text != "Page 1") {
                texts << QString::fromStdString(printed->text);
                fonts << QString::fromStdString(printed->font);
            }
        }
        QCOMPARE(texts, shown + shown);
        QCOMPARE(fonts.front(), font);
        // A number printed smaller stands in the middle of the line a row-font text takes, one
        // inset (five 2-twip pixels) below the band's top.
        const auto cells = rowCellsOf(f.device.log());
        const auto& [box, first] = cells.front();
        zp::RecordingPrinterCatalog reference;
        zp::TextFont drawn;
        drawn.size = font.isEmpty() ? 10.0f : font.toFloat();
        const double line = reference.printer().textHeight("W", zp::TextFont{});
        const double height = reference.printer().textHeight(first.text, drawn);
        QVERIFY(std::abs(first.y - (box.y1 + 10 + (line - height) / 2)) < 0.01);
        const std::vector<std::string> warnings = f.module.takeWarnings();
        QCOMPARE(!warnings.empty(), told);
    }

    // Each column whose numbers were printed smaller or as marks is named once, by its caption,
    // in the one warning of the report.
    void warningNamesTheColumn_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("named");
        QTest::newRow("caption") << "Price"
                                 << "\"Price\"";
        QTest::newRow("no caption: its place") << ""
                                               << "column 2";
        QTest::newRow("line breaks read as blanks") << "Net\nprice"
                                                    << "\"Net price\"";
        QTest::newRow("a long caption: its first 40 characters")
            << QString(50, QLatin1Char('x')) << "\"" + QString(40, QLatin1Char('x')) + "...\"";
    }
    void warningNamesTheColumn() {
        QFETCH(QString, caption);
        QFETCH(QString, named);
        ReportFixture f(Content{100, 0, 960, 9000});
        f.grid.addColumn("T", "Text", 48);
        f.grid.addColumn("N", caption.toStdString(), 48);
        f.grid.setRowCount(3);
        for (int r = 0; r < 3; ++r) {
            f.grid.setCellValue(r, 0, CellValue::text("1234567890"));
            f.grid.setCellValue(r, 1, CellValue::integer(123456));
        }
        QVERIFY(f.print());
        QCOMPARE(f.module.takeWarnings(),
                 std::vector<std::string>{"Numbers wider than their cells: " + named.toStdString() +
                                          " 3 printed smaller. Widen this column or print in landscape."});
        QVERIFY(f.module.takeWarnings().empty());
    }

    // Counted over every page printed, on one thread or on a device's workers alike; a report
    // whose numbers all fit tells nothing.
    void warningCountsEveryPage_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("warning");
        const QString both = QStringLiteral("Numbers wider than their cells: \"Price\" 200 printed smaller; "
                                            "\"Qty\" 100 printed smaller, 100 shown as ###. Widen these "
                                            "columns or print in landscape.");
        QTest::newRow("one thread") << 0 << 200 << both;
        QTest::newRow("four workers") << 4 << 200 << both;
        QTest::newRow("nothing to tell") << 0 << 0 << "";
    }
    void warningCountsEveryPage() {
        QFETCH(int, threads);
        QFETCH(int, rows);
        QFETCH(QString, warning);
        ReportFixture f(Content{100, 0, 900, 9000});
        f.device.setParallelPages(threads);
        f.grid.addColumn("P", "Price", 30);
        f.grid.addColumn("Q", "Qty", 30);
        f.grid.addColumn("N", "Note", 30);
        const bool fitting = rows == 0;
        f.grid.setRowCount(fitting ? 3 : rows);
        for (int r = 0; r < f.grid.rowCount(); ++r) {
            // Cells 300 wide, limit 290: two digits fit, four at 7.2 points, seven nowhere.
            f.grid.setCellValue(r, 0, CellValue::integer(fitting ? 12 : 1000 + r));
            f.grid.setCellValue(r, 1,
                                fitting ? CellValue::number(2)
                                        : CellValue::takeNumberText(r % 2 == 0 ? "1234567" : "1234"));
            f.grid.setCellValue(r, 2, CellValue::text("1234567"));
        }
        QVERIFY(f.print());
        QVERIFY(f.device.pagesInDocument() > (fitting ? 0 : 3));
        const std::vector<std::string> told = f.module.takeWarnings();
        QCOMPARE(told.empty(), warning.isEmpty());
        if (!told.empty())
            QCOMPARE(QString::fromStdString(told.front()), warning);
    }

    // Every caption inside its cell less one inset on each side, shortened by the cells' rule and
    // left out where not even "..." fits: neighbours stay two insets apart whatever their
    // alignment, and none reaches past the table. Four columns; the insets are 10 twips, a bold
    // character 110.
    void captionsInsideTheirCells_data() {
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<QList<int>>("alignments");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("shown");
        const QStringList captions{"Quantity", "ID", "Description", "Price"};
        const QStringList shown{"Qu...", "ID", "De...", "Price"};
        QTest::newRow("right-aligned") << 600 << QList<int>{2, 2, 2, 2} << captions << shown;
        QTest::newRow("left-aligned") << 600 << QList<int>{0, 0, 0, 0} << captions << shown;
        QTest::newRow("centred") << 600 << QList<int>{1, 1, 1, 1} << captions << shown;
        QTest::newRow("mixed") << 600 << QList<int>{2, 0, 1, 2} << captions << shown;
        QTest::newRow("too narrow for the dots: left out")
            << 300 << QList<int>{2, 0, 1, 2} << QStringList{"AB", "ABC", "A", ""}
            << QStringList{"AB", "", "A", ""};
    }
    void captionsInsideTheirCells() {
        QFETCH(int, cellWidth);
        QFETCH(QList<int>, alignments);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, shown);
        ReportFixture f(Content{100, 0, 4 * cellWidth, 9000});
        for (int c = 0; c < captions.size(); ++c) {
            const std::string key = "C" + std::to_string(c);
            f.grid.addColumn(key, captions[c].toStdString(), static_cast<std::int16_t>(cellWidth / 10),
                             alignments[c]);
        }
        QVERIFY(f.print());
        const std::vector<HeaderCell> header = headerOf(f.device.log());
        QCOMPARE(header.size(), std::size_t(captions.size()));
        zp::RecordingPrinterCatalog reference;
        const zp::TextFont bold{10.0f, true};
        const double inset = 10;
        std::optional<double> previousEnd;
        for (std::size_t c = 0; c < header.size(); ++c) {
            const auto& [box, caption] = header[c];
            QCOMPARE(QString::fromStdString(caption.text), shown[int(c)]);
            QCOMPARE(caption.text, shortenedOneAtATime(reference.printer(), captions[int(c)].toStdString(),
                                                       box.x2 - box.x1 - 2 * inset));
            if (caption.text.empty())
                continue;
            const double end = caption.x + reference.printer().textWidth(caption.text, bold);
            QVERIFY2(caption.x >= box.x1 + inset && end <= box.x2 - inset,
                     qPrintable(QStringLiteral("column %1: %2 to %3 in %4 to %5")
                                    .arg(c)
                                    .arg(caption.x)
                                    .arg(end)
                                    .arg(box.x1)
                                    .arg(box.x2)));
            if (previousEnd)
                QVERIFY(caption.x - *previousEnd >= 2 * inset);
            previousEnd = end;
        }
    }

    // A caption is one line: of a huge one only its first 1,000 characters are candidates, so it
    // costs what a short one does even where the device promises nothing about narrowing (then
    // every candidate is measured). The cell is 1800 wide, the room 1780; a bold character is
    // 11 twips per point wide, so widths scale with charWidthPerPoint.
    void hugeCaptionsAreCapped_data() {
        QTest::addColumn<int>("characters");
        QTest::addColumn<float>("charWidthPerPoint");
        QTest::addColumn<int>("shownCharacters"); // followed by "..." unless all are shown
        QTest::newRow("a megabyte in a narrow cell") << (1 << 20) << 10.0f << 13;
        QTest::newRow("1,001 characters that would fit: 1,000 and the dots") << 1001 << 0.01f << 1000;
        QTest::newRow("1,000 characters fit whole") << 1000 << 0.01f << 1000;
    }
    void hugeCaptionsAreCapped() {
        QFETCH(int, characters);
        QFETCH(float, charWidthPerPoint);
        QFETCH(int, shownCharacters);
        const zp::test::Watchdog watchdog(std::chrono::seconds(20),
                                          zp::test::Watchdog::endingTheTest(QTest::currentDataTag()));
        ReportFixture f(Content{100, 0, 1800, 9000});
        f.device.setFontModel({charWidthPerPoint, charWidthPerPoint / 10, 24.0f});
        f.device.setWidthShrinkBound(std::numeric_limits<float>::infinity());
        const std::string caption(std::size_t(characters), 'a');
        f.grid.addColumn("A", caption, 100);
        QVERIFY(f.print());
        const std::string expected =
            std::string(std::size_t(shownCharacters), 'a') + (shownCharacters == characters ? "" : "...");
        QCOMPARE(headerOf(f.device.log()).at(0).caption.text, expected);
        QVERIFY(f.linesStartingWith("TextWidth").size() <= 1003);
    }
};

QTEST_GUILESS_MAIN(tst_CellFitting)
#include "tst_CellFitting.moc"
