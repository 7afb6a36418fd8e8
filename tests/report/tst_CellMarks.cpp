#include "platform/core/ErrorNumbers.h"
#include "platform/core/GridComponentSource.h"
#include "report/GridReport.h"
#include "tests/report/ReportFixture.h"
#include "tests/support/FailureNumber.h"

#include <QTest>
#include <map>
#include <utility>

using zp::CellMarks;
using zp::CellValue;
using zp::CheckMark;
using zp::PageImage;
using zp::RecordingPrinterCatalog;
using zp::test::Content;

Q_DECLARE_METATYPE(CellMarks)

namespace {

// A memory grid with marks in chosen cells, as a model's check state and decoration roles give.
class MarkedGrid final : public zp::GridSource {
public:
    explicit MarkedGrid(zp::MemoryGrid& grid)
        : source_(grid) {}
    void mark(std::int32_t row, std::int32_t column, CellMarks marks) {
        marks_[{row, column}] = std::move(marks);
    }
    void failMarks(std::int32_t row) { failingRow_ = row; }

    std::int32_t columnCount() override { return source_.columnCount(); }
    std::int32_t rowCount() override { return source_.rowCount(); }
    std::string columnHeader(std::int32_t column) override { return source_.columnHeader(column); }
    bool columnVisible(std::int32_t column) override { return source_.columnVisible(column); }
    std::int32_t columnPosition(std::int32_t column) override { return source_.columnPosition(column); }
    std::int32_t columnWidth(std::int32_t column) override { return source_.columnWidth(column); }
    zp::HorizontalAlign columnHeaderAlign(std::int32_t column) override {
        return source_.columnHeaderAlign(column);
    }
    CellValue cellValue(std::int32_t row, std::int32_t column) override {
        return source_.cellValue(row, column);
    }
    zp::HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) override {
        return source_.cellAlign(row, column);
    }
    zp::CellStyle cellStyle(std::int32_t row, std::int32_t column) override {
        return source_.cellStyle(row, column);
    }
    CellMarks cellMarks(std::int32_t row, std::int32_t column) override {
        if (row == failingRow_)
            throw zp::failures::gridChanged("the marks went away");
        const auto it = marks_.find({row, column});
        return it == marks_.end() ? CellMarks{} : it->second;
    }

private:
    zp::GridComponentSource source_;
    std::map<std::pair<std::int32_t, std::int32_t>, CellMarks> marks_;
    std::int32_t failingRow_ = -1;
};

std::shared_ptr<const PageImage> solidImage(int width, int height, std::uint32_t argb) {
    return PageImage::make(width, height, std::vector<std::uint32_t>(std::size_t(width * height), argb));
}

CellMarks checkMarks(CheckMark check) {
    CellMarks m;
    m.check = check;
    return m;
}

// Two twips a device pixel, every text 40 twips high and 10 twips a character a point wide ("abc"
// 300): rows 60 high, marks 40 square, insets 10. Two columns of 1000 and 800 twips from 100:
// the first cell spans 100 to 1100, its row band 60 to 120.
struct Report {
    RecordingPrinterCatalog device;
    zp::MemoryGrid memory;
    MarkedGrid grid{memory};

    explicit Report(int rows = 1) {
        device.setPaper(zp::test::paperFor(Content{100, 0, 1800, 900}));
        device.setFontModel({10.0f, 1.0f, 4.0f});
        memory.addColumn("A", "A", 100);
        memory.addColumn("B", "B", 80);
        memory.setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            memory.setCellValue(r, 0, CellValue::text("abc"));
            memory.setCellValue(r, 1, CellValue::text("xyz"));
        }
    }
    std::vector<std::string> print() {
        device.clearLog();
        zp::printGridReport(grid, "", device.printer());
        return device.log();
    }
};

// The lines a page logs for the first row's first cell: from its outline to its text.
std::vector<std::string> firstCell(const std::vector<std::string>& log) {
    const auto outline = std::find_if(log.begin(), log.end(),
                                      [](const std::string& l) { return l.starts_with("Outline 100,60 "); });
    const auto text =
        std::find_if(outline, log.end(), [](const std::string& l) { return l.starts_with("Text "); });
    return text == log.end() ? std::vector<std::string>() : std::vector<std::string>(outline + 1, text + 1);
}

} // namespace

class tst_CellMarks final : public QObject {
    Q_OBJECT

private slots:
    // The marks a cell's row records between its outline and its text, and where the text moves.
    void marksStandBeforeTheText_data() {
        QTest::addColumn<CellMarks>("marks");
        QTest::addColumn<zp::HorizontalAlign>("align");
        QTest::addColumn<QStringList>("recorded");
        const auto icon = solidImage(32, 16, 0xFF2080C0u);
        const QString iconLine =
            QStringLiteral("Image 110,72 188,110 32x16 %1").arg(icon->hash(), 16, 16, QLatin1Char('0'));
        CellMarks withIcon;
        withIcon.image = icon;
        CellMarks both = checkMarks(CheckMark::Checked);
        both.image = icon;
        CellMarks swatch;
        swatch.swatch = zp::colour::rgb(255, 0, 0);
        const QString box = QStringLiteral("Fill 110,72 148,110 #000000");
        const QString face = QStringLiteral("Fill 113,75 145,107 #FFFFFF");
        QTest::newRow("no marks: the text where it always was")
            << CellMarks{} << zp::align::Left << QStringList{"Text \"abc\" @110,72"};
        QTest::newRow("unchecked: an empty box, the text one inset after it")
            << checkMarks(CheckMark::Unchecked) << zp::align::Left
            << QStringList{box, face, "Text \"abc\" @160,72"};
        QTest::newRow("checked: a tick of two strokes in the box")
            << checkMarks(CheckMark::Checked) << zp::align::Left
            << QStringList{box, face, "Line 118.8,92.8 126.8,100.8 5 #000000",
                           "Line 126.8,100.8 141.2,83.2 5 #000000", "Text \"abc\" @160,72"};
        QTest::newRow("partly checked: a filled inner square")
            << checkMarks(CheckMark::PartlyChecked) << zp::align::Left
            << QStringList{box, face, "Fill 120,82 138,100 #000000", "Text \"abc\" @160,72"};
        QTest::newRow("an icon keeps its proportions at the line's height")
            << withIcon << zp::align::Left << QStringList{iconLine, "Text \"abc\" @200,72"};
        QTest::newRow("a colour is a swatch")
            << swatch << zp::align::Left
            << QStringList{"Fill 110,72 148,110 #FF0000", "Text \"abc\" @160,72"};
        QTest::newRow("check box, then the icon, then the text")
            << both << zp::align::Left
            << QStringList{box,
                           face,
                           "Line 118.8,92.8 126.8,100.8 5 #000000",
                           "Line 126.8,100.8 141.2,83.2 5 #000000",
                           QString(iconLine).replace("110,72 188,110", "160,72 238,110"),
                           "Text \"abc\" @250,72"};
        // Right-aligned: the same right edge (1100 - 10 - 300); centred in the room that is left
        // (150 + (950 - 300) / 2).
        QTest::newRow("a right-aligned text keeps its place")
            << checkMarks(CheckMark::Checked) << zp::align::Right
            << QStringList{box, face, "Line 118.8,92.8 126.8,100.8 5 #000000",
                           "Line 126.8,100.8 141.2,83.2 5 #000000", "Text \"abc\" @790,72"};
        QTest::newRow("a centred text is centred in the room left")
            << checkMarks(CheckMark::Unchecked) << zp::align::Center
            << QStringList{box, face, "Text \"abc\" @475,72"};
    }

    void marksStandBeforeTheText() {
        QFETCH(CellMarks, marks);
        QFETCH(zp::HorizontalAlign, align);
        QFETCH(QStringList, recorded);
        Report report;
        const std::vector<std::string> plain = report.print();
        report.memory.setCellAlign(0, 0, align);
        report.grid.mark(0, 0, marks);
        const std::vector<std::string> log = report.print();
        QStringList cell;
        for (const std::string& line : firstCell(log))
            cell << QString::fromStdString(line);
        QCOMPARE(cell, recorded);
        // Nothing else of the page moves: the lines after the cell's text are the plain report's.
        const auto after = [](const std::vector<std::string>& l) {
            const auto text = std::find_if(
                l.begin(), l.end(), [](const std::string& s) { return s.starts_with("Text \"abc\""); });
            return std::vector<std::string>(text + 1, l.end());
        };
        QCOMPARE(after(log), after(plain));
    }

    // Marks that do not fit the cell are left out, the last first; the text keeps the rest.
    void marksTooWideForTheCellAreLeftOut_data() {
        QTest::addColumn<int>("iconWidth");
        QTest::addColumn<QStringList>("kinds"); // what the cell records, in order
        QTest::newRow("both fit") << 16 << QStringList{"Fill", "Fill", "Image", "Text"};
        QTest::newRow("an icon wider than the room left") << 400 << QStringList{"Fill", "Fill", "Text"};
    }

    void marksTooWideForTheCellAreLeftOut() {
        QFETCH(int, iconWidth);
        QFETCH(QStringList, kinds);
        Report report;
        CellMarks marks = checkMarks(CheckMark::Unchecked);
        marks.image = solidImage(iconWidth, 16, 0xFF000000u);
        report.grid.mark(0, 0, marks);
        QStringList recorded;
        for (const std::string& line : firstCell(report.print()))
            recorded << QString::fromStdString(line.substr(0, line.find(' ')));
        QCOMPARE(recorded, kinds);
    }

    // Pages painted on workers from the cells read for them draw the marks the grid read on the
    // report's thread; a grid whose marks fail stops the report with that failure.
    void marksOnWorkersAndTheirFailures() {
        Report report(40);
        for (int r = 0; r < 40; ++r) {
            CellMarks marks = checkMarks(CheckMark(r % 3));
            marks.image = solidImage(16 + r % 2, 16, 0x80FF0000u);
            report.grid.mark(r, r % 2, marks);
        }
        const std::vector<std::string> alone = report.print();
        QVERIFY(std::count_if(alone.begin(), alone.end(),
                              [](const std::string& l) { return l.starts_with("Image "); }) == 40);
        report.device.setParallelPages(2);
        QCOMPARE(report.print(), alone);

        report.grid.failMarks(30);
        QCOMPARE(zp::test::failureNumber([&] { report.print(); }),
                 std::int32_t(zp::ErrorNumber::GridChanged));
        const std::vector<std::string>& failed = report.device.log();
        QVERIFY(std::find(failed.begin(), failed.end(), "Finish") == failed.end());
    }
};

QTEST_GUILESS_MAIN(tst_CellMarks)
#include "tst_CellMarks.moc"
