#include "platform/widgets/ZorvaneGrid.h"

#include <QTest>

using namespace zp;

// A bulk load the way the demo window loads its grid, at 100,000 rows by 6 columns.
class bench_ZorvaneGrid final : public QObject {
    Q_OBJECT

private slots:
    void load100kRows();
};

void bench_ZorvaneGrid::load100kRows() {
    QBENCHMARK {
        ZorvaneGrid grid;
        grid.resize(441, 221);
        grid.beginUpdate();
        for (const char* key : {"ID", "Name", "Phone Mobile", "Phone", "Email", "Description"}) {
            grid.addColumn(key, key, 80);
        }
        grid.setRowCount(100000);
        const std::int32_t rows = grid.rowCount();
        for (std::int32_t r = 0; r < rows; ++r) {
            grid.setCellValue(r, 0, CellValue::integer(r + 1));
            const std::int32_t columns = grid.columnCount();
            for (std::int32_t c = 1; c < columns; ++c) {
                grid.setCellValue(r, c, CellValue::text(grid.columnKey(c) + " " + std::to_string(r + 1)));
            }
        }
        grid.endUpdate();
        QVERIFY(grid.verticalScrollBar().visible());
    }
}

QTEST_MAIN(bench_ZorvaneGrid)
#include "GridLoadBench.moc"
