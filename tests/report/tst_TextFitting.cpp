#include "platform/core/Utf8Text.h"
#include "platform/testing/TextOracle.h"
#include "tests/report/ReportFixture.h"

#include <QTest>
#include <algorithm>
#include <limits>
#include <optional>
#include <random>

using zp::CellValue;
using zp::test::Box;
using zp::test::ReportFixture;

namespace {

// The rule as users know it, one character at a time, measured with "..." attached.
std::string shortenedOneAtATime(zp::TextMeasure& measure, std::string fullText, std::int32_t cellWidth,
                                std::int32_t pixelX) {
    std::string shown = fullText;
    while (!fullText.empty() &&
           !(static_cast<double>(measure.textWidth(shown, {})) < cellWidth - 5 * pixelX)) {
        fullText = std::string(zp::test::withoutLastCharacter(fullText));
        shown = fullText + "...";
    }
    return shown;
}

// Letters, spaces, digits, precomposed and combining accents, wide characters, right-to-left
// letters, emoji with modifiers and joiners, flags.
const std::vector<std::string>& pieces() {
    static const std::vector<std::string> all{
        "a",
        "b",
        "x",
        "Q",
        " ",
        "7",
        "\xC3\xA9",
        "e\xCC\x81",
        "a\xCC\x88\xCC\xA3",
        "\xE6\xBC\xA2",
        "\xE5\xAD\x97",
        "\xEA\xB0\x80",
        "\xD7\xA9",
        "\xD7\x9C",
        "\xD8\xB9",
        "\xD8\xA8",
        "\xF0\x9F\x98\x80",
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"};
    return all;
}

std::string randomText(std::mt19937& random) {
    std::uniform_int_distribution<int> length(0, 70);
    std::uniform_int_distribution<std::size_t> piece(0, pieces().size() - 1);
    std::string text;
    for (int n = length(random); n > 0; --n) {
        text += pieces()[piece(random)];
    }
    return text;
}

struct Cell {
    Box box;
    std::string text;
    double x = 0;
};

// The row cells in the order drawn: each outline box with the text printed in it.
std::vector<Cell> cellsOf(const std::vector<std::string>& log) {
    std::vector<Cell> cells;
    std::optional<Box> open;
    for (const auto& line : log) {
        const auto box = zp::recording::boxLine(line);
        if (box && box->filled == false) {
            open = box;
        } else if (const auto printed = open ? zp::recording::printedLine(line) : std::nullopt) {
            cells.push_back({*open, printed->text, printed->x});
            open.reset();
        }
    }
    return cells;
}

} // namespace

class tst_TextFitting : public QObject {
    Q_OBJECT

private slots:
    // The bisecting fit prints exactly what the one-at-a-time rule gives, placed by the width of
    // what is shown: a right-aligned text ends, a centred one is centred, at the same X in every
    // row of its column.
    void sameAsOneCharacterAtATime_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("narrow and wide columns") << 20261222u << QList<int>{30, 45, 80, 120};
        QTest::newRow("very narrow columns") << 7u << QList<int>{3, 5, 8, 13, 21, 34};
    }

    void sameAsOneCharacterAtATime() {
        QFETCH(unsigned, seed);
        QFETCH(QList<int>, widths);
        std::mt19937 random(seed);
        ReportFixture f;
        const zp::HorizontalAlign alignments[] = {zp::align::Right, zp::align::Center, zp::align::Left};
        for (int c = 0; c < widths.size(); ++c) {
            const std::string key = "C" + std::to_string(c + 1);
            f.grid.addColumn(key, key, static_cast<std::int16_t>(widths[c]));
            f.grid.columnByKey(key).setAlign(alignments[c % 3]);
        }
        const std::int32_t rows = 150;
        f.grid.setRowCount(rows);
        std::vector<std::string> texts;
        for (std::int32_t r = 0; r < rows; ++r) {
            for (int c = 0; c < widths.size(); ++c) {
                texts.push_back(randomText(random));
                f.grid.setCellValue(r, c, CellValue::text(texts.back()));
            }
        }
        QVERIFY(f.print());

        zp::RecordingPrinterCatalog reference; // the same font model, base font
        const auto cells = cellsOf(f.device.log());
        QCOMPARE(cells.size(), texts.size());
        int shortened = 0;
        std::vector<std::optional<double>> anchors(static_cast<std::size_t>(widths.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto& [box, shown, x] = cells[i];
            const auto cellWidth = static_cast<std::int32_t>(box.x2 - box.x1);
            const std::string expected = shortenedOneAtATime(reference.printer(), texts[i], cellWidth, 2);
            QVERIFY2(shown == expected,
                     qPrintable(QStringLiteral("cell %1: \"%2\" printed as \"%3\", not \"%4\"")
                                    .arg(i)
                                    .arg(QString::fromStdString(texts[i]), QString::fromStdString(shown),
                                         QString::fromStdString(expected))));
            QVERIFY(zp::utf8::isValid(shown));
            shortened += shown != texts[i] ? 1 : 0;

            const std::size_t column = i % anchors.size();
            const double share = column % 3 == 0 ? 1.0 : column % 3 == 1 ? 0.5 : 0.0;
            const double anchor = x + share * double(reference.printer().textWidth(shown, {}));
            if (!anchors[column]) {
                anchors[column] = anchor;
            }
            QVERIFY2(qAbs(anchor - *anchors[column]) < 0.05,
                     qPrintable(QStringLiteral("cell %1 at %2").arg(i).arg(x)));
        }
        QVERIFY(shortened > 50); // the sample exercises the shortening, not only whole texts
    }

    // Where widths narrow as the text grows (shaping does that), the longest prefix that fits
    // wins, as dropping one character at a time finds it, even past prefixes that do not fit.
    // cellWidth 900 and pixelX 2: the limit is 890; every character is 100 wide.
    void textNarrowingAsItGrows_data() {
        QTest::addColumn<QString>("narrowPrefix"); // measured 880 with the dots attached
        QTest::addColumn<QString>("shown");
        QTest::newRow("eight characters fit, six and seven do not") << "abcdefgh..."
                                                                    << "abcdefgh...";
        QTest::newRow("only the longest shortened form fits") << "abcdefghi..."
                                                              << "abcdefghi...";
        QTest::newRow("nothing narrows: five characters") << ""
                                                          << "abcde...";
    }

    void textNarrowingAsItGrows() {
        QFETCH(QString, narrowPrefix);
        QFETCH(QString, shown);
        ReportFixture f(zp::test::Content{100, 0, 1800, 9000});
        if (!narrowPrefix.isEmpty()) {
            f.device.setTextWidth(narrowPrefix.toStdString(), 880);
        }
        f.grid.addColumn("A", "A", 1801);
        f.grid.addColumn("B", "B", 1799);
        f.grid.setRowCount(1);
        f.grid.setCellValue(0, 0, CellValue::text("abcdefghij"));
        QVERIFY(f.print());
        QCOMPARE(QString::fromStdString(cellsOf(f.device.log()).at(0).text), shown);
    }

    // Where the printer bounds how much a text can narrow as it grows, a long text that narrows
    // within the bound near the cut is fitted as one character at a time would, still in a few
    // dozen measurements. cellWidth 900 and pixelX 2: the limit is 890; 100 per character.
    void boundedNarrowingStaysExact_data() {
        QTest::addColumn<bool>("narrowed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("seven characters fit, six do not") << true << "abcdefg...";
        QTest::newRow("nothing narrows: five characters") << false << "abcde...";
    }

    void boundedNarrowingStaysExact() {
        QFETCH(bool, narrowed);
        QFETCH(QString, shown);
        ReportFixture f(zp::test::Content{100, 0, 1800, 9000});
        if (narrowed) {
            f.device.setTextWidth("abcdefg...", 880); // 120 narrower than 1000: shaped in context
            f.device.setTextWidth("abcdef...", 900);
        }
        f.device.setWidthShrinkBound(150.0f);
        f.grid.addColumn("A", "A", 1801);
        f.grid.addColumn("B", "B", 1799);
        f.grid.setRowCount(1);
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            text += "abcdefghij";
        }
        f.grid.setCellValue(0, 0, CellValue::text(text));
        QVERIFY(f.print());
        QCOMPARE(QString::fromStdString(cellsOf(f.device.log()).at(0).text), shown);
        const std::size_t measurements = f.linesStartingWith("TextWidth").size();
        QVERIFY2(measurements <= 30, qPrintable(QString::number(measurements)));
    }

    // The search's edges and its fallbacks, one column of contentWidth, pixelX 2: the limit is
    // contentWidth - 10; 100 per character unless overridden ("text=width"). A bound of -1 is the
    // device's own (none once a width is overridden).
    void searchEdgesAndFallbacks_data() {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<QString>("text"); // "long": "abcdefghij" 200 times
        QTest::addColumn<QStringList>("widths");
        QTest::addColumn<double>("bound");
        QTest::addColumn<QString>("shown"); // "300": the first 300 characters and "..."
        QTest::newRow("no bound: a prefix exactly at the limit does not fit")
            << 900 << "abcdefghij" << QStringList{"abcdefgh...=890"} << -1.0 << "abcde...";
        QTest::newRow("no bound: just under the limit fits")
            << 900 << "abcdefghij" << QStringList{"abcdefgh...=889.5"} << -1.0 << "abcdefgh...";
        QTest::newRow("a longer prefix narrower than a shorter fit breaks the bound: every prefix is tried")
            << 900 << "abcdefghij" << QStringList{"abcdefg...=700", "abcdefghi...=850"} << 0.0
            << "abcdefghi...";
        QTest::newRow("a shorter prefix wider than a longer miss breaks the bound: every prefix is tried")
            << 900 << "abcdefghij" << QStringList{"abcde...=950", "abcd...=1000", "abcdefgh...=850"} << 0.0
            << "abcdefgh...";
        QTest::newRow("a head within the bound of the limit: the next head is searched")
            << 30360 << "long" << QStringList{} << 150.0 << "300";
    }

    void searchEdgesAndFallbacks() {
        QFETCH(int, contentWidth);
        QFETCH(QString, text);
        QFETCH(QStringList, widths);
        QFETCH(double, bound);
        QFETCH(QString, shown);
        ReportFixture f(zp::test::Content{100, 0, contentWidth, 9000});
        for (const QString& w : widths) {
            const auto parts = w.split(QLatin1Char('='));
            f.device.setTextWidth(parts[0].toStdString(), parts[1].toFloat());
        }
        if (bound >= 0) {
            f.device.setWidthShrinkBound(static_cast<float>(bound));
        }
        std::string full = text.toStdString();
        if (text == QLatin1String("long")) {
            full.clear();
            for (int i = 0; i < 200; ++i) {
                full += "abcdefghij";
            }
        }
        f.grid.addColumn("A", "A", 1);
        f.grid.setRowCount(1);
        f.grid.setCellValue(0, 0, CellValue::text(full));
        QVERIFY(f.print());
        const std::string expected =
            shown == QLatin1String("300") ? full.substr(0, 300) + "..." : shown.toStdString();
        QCOMPARE(cellsOf(f.device.log()).at(0).text, expected);
    }

    // A long text is measured whole only when its head leaves it a chance to fit: where the
    // printer bounds how much the text can narrow as it grows, a head wider than the limit by
    // more than that settles it. The cell is 10800 wide, the limit 10790.
    void longTextMeasuredWholeOnlyWhenItMayFit_data() {
        QTest::addColumn<float>("charWidthPerPoint"); // at 10 points a character is ten times this
        QTest::addColumn<float>("bound");             // negative: the model's own (0)
        QTest::addColumn<bool>("wholeMeasured");
        QTest::addColumn<int>("shownCharacters"); // -1: the whole text
        QTest::newRow("every head fits: measured whole, shown whole") << 1.0f << -1.0f << true << -1;
        QTest::newRow("a head misses by more than the bound") << 10.0f << -1.0f << false << 104;
        QTest::newRow("the first head misses by more than the bound") << 20.0f << -1.0f << false << 50;
        QTest::newRow("every head misses by less than the bound") << 20.0f << 1e6f << true << 50;
        QTest::newRow("no bound promised") << 20.0f << std::numeric_limits<float>::infinity() << true << 50;
    }

    void longTextMeasuredWholeOnlyWhenItMayFit() {
        QFETCH(float, charWidthPerPoint);
        QFETCH(float, bound);
        QFETCH(bool, wholeMeasured);
        QFETCH(int, shownCharacters);
        ReportFixture f;
        f.device.setFontModel({charWidthPerPoint, 1.0f, 24.0f});
        if (bound >= 0) {
            f.device.setWidthShrinkBound(bound);
        }
        const std::string text(1000, 'a');
        f.grid.addColumn("A", "A", 100);
        f.grid.setRowCount(1);
        f.grid.setCellValue(0, 0, CellValue::text(text));
        QVERIFY(f.print());
        const auto whole =
            std::count(f.device.log().begin(), f.device.log().end(), "TextWidth \"" + text + "\"");
        QCOMPARE(whole > 0, wholeMeasured);
        const std::string shown = cellsOf(f.device.log()).at(0).text;
        QCOMPARE(shown, shownCharacters < 0 ? text : std::string(std::size_t(shownCharacters), 'a') + "...");
    }

    // A very long cell costs a few dozen measurements, not one per character.
    void longTextNeedsFewMeasurements_data() {
        QTest::addColumn<QString>("character");
        QTest::newRow("plain letters") << "a";
        QTest::newRow("letters with combining marks") << QString::fromUtf8("e\u0301");
    }

    void longTextNeedsFewMeasurements() {
        QFETCH(QString, character);
        const std::string one = character.toStdString();
        std::string text;
        for (int i = 0; i < 100000; ++i) {
            text += one;
        }
        ReportFixture f;
        f.grid.addColumn("A", "A", 100);
        f.grid.setRowCount(1);
        f.grid.setCellValue(0, 0, CellValue::text(text));
        QVERIFY(f.print());
        const std::size_t measurements = f.linesStartingWith("TextWidth").size();
        QVERIFY2(measurements <= 30, qPrintable(QString::number(measurements)));
        // 10800 twips wide, 100 per character, limit 10790: 104 characters and the dots fit.
        const auto cells = cellsOf(f.device.log());
        std::string expected;
        for (int i = 0; i < 104; ++i) {
            expected += one;
        }
        QCOMPARE(cells.at(0).text, expected + "...");
    }
};

QTEST_GUILESS_MAIN(tst_TextFitting)
#include "tst_TextFitting.moc"
