#include "app/LastColumnFit.h"
#include "platform/core/ColumnLayout.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/testing/MemoryGrid.h"

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

using namespace zp;

namespace {

class FixedScreen final : public Screen {
public:
    explicit FixedScreen(float twipsPerPixel)
        : twipsPerPixel_(twipsPerPixel) {}
    void setMousePointer(MousePointer) override {}
    float twipsPerPixelX() override { return twipsPerPixel_; }
    float twipsPerPixelY() override { return twipsPerPixel_; }

private:
    float twipsPerPixel_;
};

// Columns "c1".."cn" with the given widths; the last one is the one to fit.
void addColumns(MemoryGrid& grid, const QList<int>& widths) {
    // The list counts from 0 and the keys from 1, so widths[5] becomes column "c6". A width must
    // fit in 16 bits, as the cast would change a larger one.
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const std::string key = "c" + std::to_string(i + 1);
        grid.addColumn(key, key, static_cast<std::int16_t>(widths[i]));
    }
}

// The sample grid's widths: 345 pixels before a last column of 100.
const QList<int> SampleWidths{45, 60, 80, 80, 80, 100};
// In twips: 441 pixels at 15 twips per pixel, 551.25 at 12 and 661.5 at 10, which gives the rows
// below their fractions.
constexpr float SampleGridTwips = 6615;

} // namespace

class tst_LastColumnFit : public QObject {
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
    void noColumnsFailsAndTheLayoutIsStillCaptured();
    void everyStepRunsAfterAFailure_data();
    void everyStepRunsAfterAFailure();
    void capturedLayoutHoldsTheFittedWidth();
};

void tst_LastColumnFit::fit_data() {
    QTest::addColumn<float>("twipsPerPixel");
    QTest::addColumn<float>("gridTwips");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<bool>("scrollBarShown");
    QTest::addColumn<int>("scrollBarWidth");
    QTest::addColumn<int>("hiddenColumn"); // -1: none
    QTest::addColumn<int>("expectedLastWidth");

    // 441 - 4 - 345 = 92
    QTest::newRow("15 tpp, no scroll bar")
        << 15.0f << SampleGridTwips << SampleWidths << false << 17 << -1 << 92;
    QTest::newRow("15 tpp, scroll bar of 17")
        << 15.0f << SampleGridTwips << SampleWidths << true << 17 << -1 << 75;
    QTest::newRow("hidden scroll bar's width not counted")
        << 15.0f << SampleGridTwips << SampleWidths << false << 40 << -1 << 92;
    // 551.25 - 349 = 202.25
    QTest::newRow("12 tpp, no scroll bar")
        << 12.0f << SampleGridTwips << SampleWidths << false << 17 << -1 << 202;
    QTest::newRow("12 tpp, scroll bar of 17")
        << 12.0f << SampleGridTwips << SampleWidths << true << 17 << -1 << 185;
    // 661.5 - 349 = 312.5 and 295.5: halves go to the even neighbour
    QTest::newRow("10 tpp, no scroll bar, 312.5")
        << 10.0f << SampleGridTwips << SampleWidths << false << 17 << -1 << 312;
    QTest::newRow("10 tpp, scroll bar of 17, 295.5")
        << 10.0f << SampleGridTwips << SampleWidths << true << 17 << -1 << 296;
    // 5595 twips are 373 pixels, 24 more than the 349 taken
    QTest::newRow("exactly 24 is left alone") << 15.0f << 5595.0f << SampleWidths << false << 17 << -1 << 100;
    QTest::newRow("24.5 rounds to 24, left alone")
        << 15.0f << 5602.5f << SampleWidths << false << 17 << -1 << 100;
    QTest::newRow("24.6 rounds to 25, applied")
        << 15.0f << 5604.0f << SampleWidths << false << 17 << -1 << 25;
    QTest::newRow("no room at all, left alone")
        << 15.0f << 1500.0f << SampleWidths << true << 17 << -1 << 100;
    QTest::newRow("one column fills the inner width")
        << 15.0f << SampleGridTwips << QList<int>{100} << false << 17 << -1 << 437;
    QTest::newRow("one column beside a scroll bar")
        << 15.0f << SampleGridTwips << QList<int>{100} << true << 17 << -1 << 420;
    // The sum goes by index: a hidden column still takes its share.
    QTest::newRow("hidden column still counts")
        << 15.0f << SampleGridTwips << SampleWidths << false << 17 << 1 << 92;
}

void tst_LastColumnFit::fit() {
    QFETCH(float, twipsPerPixel);
    QFETCH(float, gridTwips);
    QFETCH(QList<int>, widths);
    QFETCH(bool, scrollBarShown);
    QFETCH(int, scrollBarWidth);
    QFETCH(int, hiddenColumn);
    QFETCH(int, expectedLastWidth);

    MemoryGrid grid;
    addColumns(grid, widths);
    grid.setWidthTwips(gridTwips);
    grid.setScrollBar(scrollBarShown, scrollBarWidth);
    if (hiddenColumn >= 0)
        grid.setColumnVisible(hiddenColumn, false);
    FixedScreen screen(twipsPerPixel);

    LastColumnFit(grid, screen).fitLastColumn();

    const auto last = static_cast<std::int32_t>(widths.size()) - 1;
    QCOMPARE(grid.columnWidth(last), expectedLastWidth);
    for (std::int32_t column = 0; column < last; ++column)
        QCOMPARE(grid.columnWidth(column), widths[column]);
}

void tst_LastColumnFit::noColumnsFailsAndTheLayoutIsStillCaptured() {
    MemoryGrid grid;
    grid.setWidthTwips(SampleGridTwips);
    FixedScreen screen(15);
    LastColumnFit fit(grid, screen);

    // Nothing to sum, so 437 pixels are written to column -1, which the grid refuses.
    try {
        fit.fitLastColumn();
        QFAIL("fitting a grid without columns succeeded");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), static_cast<std::int32_t>(ErrorNumber::IndexOutOfRange));
    }

    // A marker text shows that the string was really overwritten. onResize() meets the same
    // refusal as above, yet must return normally.
    std::string layout = "earlier";
    fit.onResize(layout);
    QCOMPARE(layout, grid.columnLayout());
}

void tst_LastColumnFit::everyStepRunsAfterAFailure_data() {
    QTest::addColumn<QString>("failingMember");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<bool>("captured");

    // A failing beginUpdate or endUpdate does not stop the fit, while a failure in reading the
    // sizes or writing the width leaves the old 100. Capture depends on columnLayout alone.
    QTest::newRow("beginUpdate") << "beginUpdate" << true << true;
    QTest::newRow("columnCount") << "columnCount" << false << true;
    QTest::newRow("columnWidth") << "columnWidth" << false << true;
    QTest::newRow("verticalScrollBar") << "verticalScrollBar" << false << true;
    QTest::newRow("setColumnWidth") << "setColumnWidth" << false << true;
    QTest::newRow("endUpdate") << "endUpdate" << true << true;
    QTest::newRow("columnLayout") << "columnLayout" << true << false;
}

void tst_LastColumnFit::everyStepRunsAfterAFailure() {
    QFETCH(QString, failingMember);
    QFETCH(bool, fitted);
    QFETCH(bool, captured);

    MemoryGrid grid;
    addColumns(grid, SampleWidths);
    grid.setWidthTwips(SampleGridTwips);
    FixedScreen screen(15);
    grid.setCallLog(MemoryGrid::CallLog::On);
    grid.failOn(failingMember.toStdString(), failures::invalidArgument("injected"));

    std::string layout = "earlier";
    LastColumnFit(grid, screen).onResize(layout);

    QCOMPARE(grid.columnWidth(5), fitted ? 92 : 100);
    QCOMPARE(layout, captured ? grid.columnLayout() : std::string("earlier"));
    // Redrawing is resumed whatever failed before.
    const auto& calls = grid.calls();
    QVERIFY(std::find(calls.begin(), calls.end(), "endUpdate") != calls.end());
}

void tst_LastColumnFit::capturedLayoutHoldsTheFittedWidth() {
    MemoryGrid grid;
    addColumns(grid, SampleWidths);
    grid.setWidthTwips(SampleGridTwips);
    grid.setScrollBar(true, 17);
    FixedScreen screen(15);

    std::string layout;
    LastColumnFit(grid, screen).onResize(layout);

    const auto entries = columnlayout::parse(layout, {"c1", "c2", "c3", "c4", "c5", "c6"});
    QCOMPARE(entries.size(), std::size_t{6});
    // 441 - 4 - 345 - 17 = 75 and not the initial 100, which proves that the layout is captured
    // after the fit.
    QCOMPARE(entries[5].width, 75);
    QCOMPARE(entries[0].width, 45);
}

// No application object is created, as nothing here needs a widget or an event loop. The moc file
// is included because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(tst_LastColumnFit)
#include "tst_LastColumnFit.moc"
