#include "tests/support/GridContract.h"

#include "platform/core/CellValue.h"
#include "platform/core/Failure.h"
#include "platform/core/GridColumn.h"

#include <QTest>

namespace zp::test {

namespace {

// Taking the action as a GridAction turns each lambda into the exact type of its column, which
// QTest compares with the type streamed in.
void row(const char* name, GridAction action, int number, const char* description) {
    QTest::newRow(name) << std::move(action) << number << QString::fromUtf8(description);
}

} // namespace

void addGridRefusalRows() {
    QTest::addColumn<GridAction>("action");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    using G = GridComponent;
    row(
        "unknown key", [](G& g) { g.columnVisible("Fax"); }, 35601, "no column has the key \"Fax\"");
    row(
        "key differs in case", [](G& g) { g.setColumnVisible("phone", false); }, 35601, "\"phone\"");
    row(
        "key with a trailing blank", [](G& g) { g.columnByKey("Phone "); }, 35601, "\"Phone \"");
    row(
        "column -1", [](G& g) { g.columnWidth(-1); }, 381, "column -1 is not between 0 and 2");
    row(
        "column count", [](G& g) { g.columnKey(3); }, 381, "column 3 is not between 0 and 2");
    row(
        "header past the end", [](G& g) { g.columnHeader(3); }, 381, "column 3");
    row(
        "negative column", [](G& g) { g.setColumnVisible(-2, true); }, 381, "column -2");
    row(
        "row -1", [](G& g) { g.cellValue(-1, 0); }, 381, "row -1 is not between 0 and 2");
    row(
        "row count", [](G& g) { g.setCellValue(3, 0, CellValue::integer(1)); }, 381,
        "row 3 is not between 0 and 2");
    row(
        "cell alignment of a row past the end", [](G& g) { g.cellAlign(3, 0); }, 381, "row 3");
    row(
        "negative width", [](G& g) { g.setColumnWidth(0, -1); }, 380, "columnWidth cannot be -1");
    row(
        "width the layout cannot carry", [](G& g) { g.setColumnWidth(0, 32768); }, 380, "32768");
    row(
        "negative row count", [](G& g) { g.setRowCount(-1); }, 380, "rowCount cannot be -1");
    row(
        "negative width when added", [](G& g) { g.addColumn("X", "X", std::int16_t(-5)); }, 380, "-5");
    row(
        "unknown grid lines", [](G& g) { g.setGridLines(static_cast<GridLines>(3)); }, 380, "");
    row(
        "empty key", [](G& g) { g.addColumn("", "Header"); }, 449, "key");
    row(
        "key already there", [](G& g) { g.addColumn("Phone", "Other"); }, 380, "\"Phone\" twice");
    row(
        "malformed layout", [](G& g) { g.setColumnLayout("nonsense"); }, 380, "");
}

void checkGridRefusal(GridComponent& grid) {
    QFETCH(GridAction, action);
    QFETCH(int, number);
    QFETCH(QString, description);
    grid.addColumn("ID", "ID", std::int16_t{45}, align::Right);
    grid.addColumn("Name", "Name");
    grid.addColumn("Phone", "Phone");
    grid.columnByKey("ID").setAlign(align::Right);
    grid.setRowCount(3);
    grid.setCellValue(0, 0, CellValue::integer(7));
    const std::string layoutBefore = grid.columnLayout();
    try {
        action(grid);
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.number(), number);
        QVERIFY2(QString::fromStdString(f.description()).contains(description), f.description().c_str());
    }
    QCOMPARE(grid.columnCount(), 3);
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.columnLayout(), layoutBefore);
    QCOMPARE(grid.cellValue(0, 0).toText(), std::string("7"));
    QCOMPARE(grid.cellAlign(0, 0), align::Right);
}

} // namespace zp::test
