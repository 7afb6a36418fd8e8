#include "platform/core/ErrorNumbers.h"
#include "platform/testing/MemoryGrid.h"
#include "tests/support/FailureNumber.h"
#include "tests/support/GridContract.h"

#include <QTest>
#include <new>

using zp::CellValue;
using zp::Failure;
using zp::MemoryGrid;
using zp::test::failureNumber;

namespace {

// The columns cover three cases: width and alignment given, neither given, and a width of 0, which
// must stay 0 and not turn into the default of 100. The last two keys differ only in case, so
// adding both works only while keys are compared exactly.
void addThree(MemoryGrid& grid) {
    grid.addColumn("ID", "ID", 45, zp::align::Right);
    grid.addColumn("Name", "Name");
    grid.addColumn("name", "name", 0);
    grid.setRowCount(2);
}

} // namespace

class tst_MemoryGrid : public QObject {
    Q_OBJECT

private slots:
    void columnDefaults() {
        MemoryGrid grid;
        addThree(grid);
        QCOMPARE(grid.columnCount(), 3);
        QCOMPARE(grid.columnWidth(0), 45);
        QCOMPARE(grid.columnWidth(1), 100);
        QCOMPARE(grid.columnWidth(2), 0);
        QCOMPARE(grid.columnHeaderAlign(0), zp::align::Right);
        QCOMPARE(grid.columnHeaderAlign(1), zp::align::Left);
        QCOMPARE(grid.cellAlign(0, 0), zp::align::Left); // the header's alignment is not the cells'
        QCOMPARE(grid.columnPosition(2), 2);
        QVERIFY(grid.columnVisible("name"));
        QCOMPARE(grid.cellValue(1, 2), CellValue());
    }

    void alignmentsPerColumnAndCell() {
        MemoryGrid grid;
        addThree(grid);
        grid.columnByKey("Name").setAlign(zp::align::Center);
        grid.setCellAlign(1, 1, zp::align::Right);
        QCOMPARE(grid.cellAlign(0, 1), zp::align::Center);
        QCOMPARE(grid.cellAlign(1, 1), zp::align::Right);
        QCOMPARE(grid.columnHeaderAlign(1), zp::align::Left);
    }

    void cellsHoldWhatWasPut() {
        MemoryGrid grid;
        addThree(grid);
        grid.setCellValue(0, 0, CellValue::integer(7));
        grid.setCellValue(1, 1, CellValue::text("x"));
        QCOMPARE(grid.cellValue(0, 0).toText(), std::string("7"));
        QCOMPARE(grid.cellValue(1, 1).toText(), std::string("x"));
        grid.setCellValue(1, 2, CellValue::null());
        QCOMPARE(grid.cellValue(1, 2), CellValue::null()); // fails only when read as text
        grid.setCellAlign(1, 0, 7);
        grid.setRowCount(1); // the rows that remain keep their cells
        grid.setRowCount(3);
        QCOMPARE(grid.cellValue(0, 0).toText(), std::string("7"));
        QCOMPARE(grid.cellValue(1, 1), CellValue());
        QCOMPARE(grid.cellAlign(1, 0), zp::align::Left);
        QCOMPARE(grid.rowCount(), 3);
    }

    void refusals_data() { zp::test::addGridRefusalRows(); }

    // The rows and the check are shared with the ZorvaneGrid tests, which hold both grids to the
    // same refusals.
    void refusals() {
        MemoryGrid grid;
        zp::test::checkGridRefusal(grid);
    }

    void layoutRoundTrip() {
        MemoryGrid grid;
        addThree(grid);
        const std::string saved = grid.columnLayout();
        grid.setColumnVisible(1, false);
        grid.setColumnWidth(0, 300);
        grid.setColumnPosition(0, 2);
        grid.setColumnPosition(2, 0);
        QVERIFY(grid.columnLayout() != saved);
        grid.setColumnLayout("");
        QVERIFY(!grid.columnVisible(1));
        grid.setColumnLayout(saved);
        QVERIFY(grid.columnVisible(1));
        QCOMPARE(grid.columnWidth(0), 45);
        QCOMPARE(grid.columnPosition(0), 0);
        QCOMPARE(grid.columnPosition(2), 2);
        QCOMPARE(grid.columnLayout(), saved);
    }

    void failureInjectionCountsMemberCalls() {
        MemoryGrid grid;
        addThree(grid);
        grid.setCallLog(MemoryGrid::CallLog::On);
        const std::size_t start = grid.callCount();
        grid.failAt(2, Failure(1001, "second"));
        grid.columnCount();
        QCOMPARE(failureNumber([&] { grid.setColumnWidth(0, 5); }), 1001);
        QCOMPARE(grid.columnWidth(0), 45); // the failed call changed nothing
        grid.failOn("cellValue", Failure(1002, "second cell"), 2);
        grid.cellValue(0, 0);
        grid.columnWidth(0);
        QCOMPARE(failureNumber([&] { grid.cellValue(1, 0); }), 1002);
        grid.cellValue(1, 0); // fired once only
        grid.failOn("rowCount", std::make_exception_ptr(std::bad_alloc()));
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, grid.rowCount());
        QCOMPARE(grid.callCount() - start, std::size_t{8});
        QCOMPARE(grid.calls(), (std::vector<std::string>{"columnCount", "setColumnWidth 0,5", "columnWidth 0",
                                                         "cellValue 0,0", "columnWidth 0", "cellValue 1,0",
                                                         "cellValue 1,0", "rowCount"}));
    }

    void scrollBarAndWidthAreSetUp() {
        MemoryGrid grid;
        grid.setScrollBar(true, 21);
        grid.setWidthTwips(9000);
        QVERIFY(grid.verticalScrollBar().visible());
        QCOMPARE(grid.verticalScrollBar().width(), 21);
        QCOMPARE(grid.width(), 9000.0f);
    }
};

QTEST_GUILESS_MAIN(tst_MemoryGrid)
#include "tst_MemoryGrid.moc"
