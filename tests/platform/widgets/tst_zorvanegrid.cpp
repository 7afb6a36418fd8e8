#include "app/SampleGrid.h"
#include "platform/core/Failure.h"
#include "platform/widgets/ZorvaneGrid.h"
#include "tests/support/GridContract.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace zp;

namespace {

// The control's size on the demo window, 6615 x 3315 twips, in this screen's pixels.
void placeLikeTheDemo(ZorvaneGrid& grid) {
    const double twipsPerPixel = 1440.0 / grid.logicalDpiX();
    grid.resize(qRound(6615 / twipsPerPixel), qRound(3315 / twipsPerPixel));
}

Qt::Alignment horizontalPart(const QVariant& alignment) {
    return Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask;
}

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

using GridAction = std::function<void(ZorvaneGrid&)>;

} // namespace

Q_DECLARE_METATYPE(GridAction)

class tst_ZorvaneGrid final : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void columnsByIndexAndExactKey();
    void failures_data();
    void failures();
    void alignmentsHeaderAndCells();
    void captionsShortenAsCellsDo();
    void cellsReadBackAsText();
    void invalidUtf8IsRepairedOnEntry();
    void displayOrderFollowsTheHeader();
    void hiddenColumnKeepsItsWidth();
    void layoutRoundTrip();
    void layoutRefusedLeavesGridUntouched_data();
    void layoutRefusedLeavesGridUntouched();
    void scrollBarReport_data();
    void scrollBarReport();
    void bulkUpdateRepaintsOnce();
    void loadTimeSettings();
};

void tst_ZorvaneGrid::defaults() {
    ZorvaneGrid grid;
    grid.addColumn("A", "A");
    grid.addColumn("B", "B");
    grid.setRowCount(1);
    QCOMPARE(grid.columnWidth(1), 100);
    QCOMPARE(grid.horizontalHeader()->sectionSize(1), 100);
    QCOMPARE(grid.columnHeaderAlign(1), align::Left);
    QCOMPARE(grid.cellAlign(0, 1), align::Left);
    QVERIFY(grid.columnVisible(1));
    QCOMPARE(grid.columnPosition(0), 0);
    QCOMPARE(grid.columnPosition(1), 1);
    QCOMPARE(grid.cellValue(0, 1).toText(), std::string());
    QVERIFY(!grid.horizontalHeader()->sectionsMovable());
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void tst_ZorvaneGrid::columnsByIndexAndExactKey() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    QCOMPARE(grid.columnCount(), 6);
    QCOMPARE(grid.columnKey(2), std::string("Phone Mobile"));
    QCOMPARE(grid.columnHeader(3), std::string("Phone"));

    grid.setColumnVisible("Phone", false);
    QVERIFY(!grid.columnVisible(3));
    QVERIFY(grid.columnVisible("Phone Mobile"));
    QVERIFY(grid.horizontalHeader()->isSectionHidden(3));
    QVERIFY(!grid.horizontalHeader()->isSectionHidden(2));
    grid.setColumnVisible(3, true);
    QVERIFY(grid.columnVisible("Phone"));
}

void tst_ZorvaneGrid::failures_data() {
    test::addGridRefusalRows();
    // The in-memory grid takes these, so that the report's handling of them can be tested.
    auto row = [](const char* name, test::GridAction action, int number, const char* description) {
        QTest::newRow(name) << std::move(action) << number << QString::fromUtf8(description);
    };
    row(
        "unknown header alignment", [](GridComponent& g) { g.addColumn("X", "X", {}, 3); }, 380,
        "align cannot be 3");
    row(
        "unknown cell alignment", [](GridComponent& g) { g.columnByKey("ID").setAlign(-1); }, 380,
        "align cannot be -1");
    row(
        "null cell", [](GridComponent& g) { g.setCellValue(0, 0, CellValue::null()); }, 94,
        "Invalid use of Null");
}

void tst_ZorvaneGrid::failures() {
    ZorvaneGrid grid;
    test::checkGridRefusal(grid);
}

// addColumn's align is the header's, the GridColumn's the cells': "Phone Mobile" gets a centred
// header over left-aligned cells, "Phone" is centred in both. The view must show the same.
void tst_ZorvaneGrid::alignmentsHeaderAndCells() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    grid.setRowCount(2);
    const HorizontalAlign header[] = {align::Right,  align::Left, align::Center,
                                      align::Center, align::Left, align::Left};
    const HorizontalAlign cells[] = {align::Right,  align::Left, align::Left,
                                     align::Center, align::Left, align::Left};
    const Qt::Alignment qt[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const QAbstractItemModel* model = grid.model();
    for (int c = 0; c < 6; ++c) {
        const auto i = static_cast<std::size_t>(c);
        QCOMPARE(grid.columnHeaderAlign(c), header[i]);
        QCOMPARE(grid.cellAlign(1, c), cells[i]);
        QCOMPARE(horizontalPart(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)),
                 qt[static_cast<std::size_t>(header[i])]);
        QCOMPARE(horizontalPart(model->index(1, c).data(Qt::TextAlignmentRole)),
                 qt[static_cast<std::size_t>(cells[i])]);
    }
}

// "Phone Mobile" is centred: too wide for its section, it was cut at both edges; now it ends in
// "..." inside the section, and shows whole again once the section is wide enough.
void tst_ZorvaneGrid::captionsShortenAsCellsDo() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    grid.setRowCount(1);
    placeLikeTheDemo(grid);
    QHeaderView* header = grid.horizontalHeader();
    const int phoneMobile = 2; // its logical section, the grid's column
    header->resizeSection(phoneMobile,
                          header->fontMetrics().horizontalAdvance(QStringLiteral("Phone Mobile")) / 2);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QString shown = grid.shownCaption(phoneMobile);
    QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.startsWith(QStringLiteral("Ph")), qPrintable(shown));
    QCOMPARE(shown, header->fontMetrics().elidedText(QStringLiteral("Phone Mobile"), Qt::ElideRight,
                                                     header->fontMetrics().horizontalAdvance(shown) + 1));
    // What is painted lies inside the section, clear of both its edges (the separator line at
    // its right edge aside); a caption cut at both edges has ink right at them.
    const QImage painted = header->grab().toImage();
    const int left = header->sectionViewportPosition(phoneMobile);
    const int right = left + header->sectionSize(phoneMobile) - 2;
    int firstInk = -1, lastInk = -1;
    for (int x = left; x <= right; ++x)
        for (int y = 2; y < painted.height() - 2; ++y)
            if (qGray(painted.pixel(x, y)) < 128) {
                firstInk = firstInk < 0 ? x : firstInk;
                lastInk = x;
            }
    QVERIFY2(
        firstInk >= left + 2 && lastInk <= right - 2,
        qPrintable(
            QStringLiteral("ink from %1 to %2 in %3..%4").arg(firstInk).arg(lastInk).arg(left).arg(right)));

    header->resizeSection(phoneMobile,
                          3 * header->fontMetrics().horizontalAdvance(QStringLiteral("Phone Mobile")));
    QCOMPARE(grid.shownCaption(phoneMobile), QStringLiteral("Phone Mobile"));
}

void tst_ZorvaneGrid::cellsReadBackAsText() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    grid.setRowCount(120);
    grid.setCellValue(6, 0, CellValue::integer(7));
    grid.setCellValue(6, 1, CellValue::text("Name 07"));
    grid.setCellValue(7, 1, CellValue::number(2.5));
    QCOMPARE(grid.cellValue(6, 0), CellValue::text("7"));
    QCOMPARE(grid.cellValue(6, 1), CellValue::text("Name 07"));
    QCOMPARE(grid.cellValue(7, 1), CellValue::text("2.5"));
    QCOMPARE(grid.model()->index(6, 1).data().toString(), QString("Name 07"));

    // Shrinking drops rows, growing brings empty ones.
    grid.setRowCount(7);
    grid.setRowCount(8);
    QCOMPARE(grid.cellValue(6, 1).toText(), std::string("Name 07"));
    QCOMPARE(grid.cellValue(7, 1).toText(), std::string());
    QCOMPARE(grid.model()->rowCount(), 8);

    // A column added to a grid with rows has empty cells in all of them.
    grid.addColumn("Extra", "Extra");
    QCOMPARE(grid.cellValue(7, 6).toText(), std::string());
}

void tst_ZorvaneGrid::invalidUtf8IsRepairedOnEntry() {
    ZorvaneGrid grid;
    grid.addColumn("K\xFF", "H\xC3");
    grid.setRowCount(1);
    grid.setCellValue(0, 0, CellValue::text("c\xE2\x82"));
    QCOMPARE(grid.columnKey(0), std::string("K\xEF\xBF\xBD"));
    QCOMPARE(grid.columnHeader(0), std::string("H\xEF\xBF\xBD"));
    QCOMPARE(grid.cellValue(0, 0).toText(), std::string("c\xEF\xBF\xBD"));
    // The caller's own bytes still find the column, and the repaired key is taken.
    QVERIFY(grid.columnVisible("K\xFF"));
    QVERIFY_THROWS_EXCEPTION(Failure, grid.addColumn("K\xEF\xBF\xBD", "Other"));
    QCOMPARE(grid.columnCount(), 1);
}

// The report prints in display order, so a dragged header must change columnPosition.
void tst_ZorvaneGrid::displayOrderFollowsTheHeader() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    grid.setColumnDragging(true);
    grid.horizontalHeader()->moveSection(2, 0); // "Phone Mobile" to the front, as a drag does
    const int expected[] = {1, 2, 0, 3, 4, 5};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(grid.columnPosition(c), expected[c]);
    }
    QVERIFY(grid.columnLayout().find("\"Phone Mobile\" width=80 visible=yes position=1\n") !=
            std::string::npos);
    // Positions are visual even for a hidden column.
    grid.setColumnVisible(0, false);
    QCOMPARE(grid.columnPosition(0), 1);
}

void tst_ZorvaneGrid::hiddenColumnKeepsItsWidth() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    grid.setColumnVisible("Name", false);
    QCOMPARE(grid.columnWidth(1), 60);
    QCOMPARE(grid.horizontalHeader()->sectionSize(1), 0); // Qt's own view of a hidden section

    grid.setColumnWidth(1, 70); // while hidden
    QCOMPARE(grid.columnWidth(1), 70);
    grid.setColumnVisible("Name", true);
    QCOMPARE(grid.horizontalHeader()->sectionSize(1), 70);

    // A width the user drags is the column's width; widths below Qt's usual minimum stay exact.
    grid.horizontalHeader()->resizeSection(1, 90);
    QCOMPARE(grid.columnWidth(1), 90);
    grid.setColumnWidth(1, 3);
    QCOMPARE(grid.horizontalHeader()->sectionSize(1), 3);
}

void tst_ZorvaneGrid::layoutRoundTrip() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    grid.addColumn("Odd \"key\"\n\\", "Odd");
    grid.setColumnWidth(5, 75);
    grid.setColumnVisible("Email", false);
    grid.horizontalHeader()->moveSection(5, 0);
    grid.horizontalHeader()->moveSection(6, 2);
    const std::string saved = grid.columnLayout();
    QCOMPARE(saved.substr(0, saved.find('\n')), std::string("ZorvaneGrid column layout, version 1"));

    grid.setColumnVisible("Email", true);
    grid.setColumnVisible("ID", false);
    grid.setColumnWidth(5, 20);
    grid.setColumnWidth(4, 33);
    grid.horizontalHeader()->moveSection(0, 6);
    QVERIFY(grid.columnLayout() != saved);

    grid.setColumnLayout(saved);
    QCOMPARE(grid.columnLayout(), saved);
    QVERIFY(!grid.columnVisible("Email"));
    QVERIFY(grid.horizontalHeader()->isSectionHidden(4));
    QVERIFY(!grid.horizontalHeader()->isSectionHidden(0));
    QCOMPARE(grid.columnWidth(4), 80);
    QCOMPARE(grid.horizontalHeader()->sectionSize(5), 75);
    QCOMPARE(grid.columnPosition(5), 0);
    QCOMPARE(grid.horizontalHeader()->logicalIndex(2), 6);

    const std::string before = grid.columnLayout();
    grid.setColumnLayout("");
    QCOMPARE(grid.columnLayout(), before);
}

void tst_ZorvaneGrid::layoutRefusedLeavesGridUntouched_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    const QByteArray first = "ZorvaneGrid column layout, version 1\n";
    const QByteArray good = first + "\"A\" width=10 visible=no position=2\n";
    QTest::newRow("not a layout") << QByteArray("A=10") << "first line";
    QTest::newRow("a column missing") << good << "column 2, \"B\", is missing";
    QTest::newRow("a column too many") << good + "\"B\" width=1 visible=yes position=1\n"
                                                 "\"C\" width=1 visible=yes position=3\n"
                                       << "no column \"C\"";
    QTest::newRow("a duplicate") << good + "\"A\" width=1 visible=yes position=1\n"
                                 << "more than once";
    QTest::newRow("positions not a permutation") << good + "\"B\" width=1 visible=yes position=2\n"
                                                 << "position 2 is given twice";
    QTest::newRow("width out of range") << good + "\"B\" width=99999 visible=yes position=1\n"
                                        << "0..32767";
    QTest::newRow("bad last line") << good + "\"B\" width=1 visible=maybe position=1\n"
                                   << "yes or no";
    QTest::newRow("stray bytes") << good + "\"B\" width=1 visible=yes position=1\n\xFF"
                                 << "UTF-8";
}

// A refused text fails as a whole, also when its first lines were fine.
void tst_ZorvaneGrid::layoutRefusedLeavesGridUntouched() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    ZorvaneGrid grid;
    grid.addColumn("A", "A", 40);
    grid.addColumn("B", "B", 50);
    const std::string before = grid.columnLayout();
    try {
        grid.setColumnLayout(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        QFAIL("accepted");
    } catch (const Failure& f) {
        QCOMPARE(f.number(), 380);
        QVERIFY2(QString::fromStdString(f.description()).contains(reason), f.description().c_str());
    }
    QCOMPARE(grid.columnLayout(), before);
    QCOMPARE(grid.horizontalHeader()->sectionSize(0), 40);
    QVERIFY(!grid.horizontalHeader()->isSectionHidden(0));
    QCOMPARE(grid.horizontalHeader()->visualIndex(0), 0);
}

void tst_ZorvaneGrid::scrollBarReport_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("120 rows need it") << 120 << true;
    QTest::newRow("3 rows do not") << 3 << false;
    // On a grid the rows fill exactly (rows given as -1), and with one row more (-2).
    QTest::newRow("rows that fill the grid exactly do not") << -1 << false;
    QTest::newRow("one row more needs it") << -2 << true;
}

// What the demo window's fit relies on: the report is right before the grid was ever shown, the
// shown grid agrees, and a last column sized to width - 4 (- bar) makes the columns fill it.
void tst_ZorvaneGrid::scrollBarReport() {
    QFETCH(int, rows);
    QFETCH(bool, scrollBar);
    ZorvaneGrid grid;
    placeLikeTheDemo(grid);
    grid.beginUpdate();
    sample::addSampleColumns(grid, std::nullopt);
    if (rows < 0) {
        grid.setColumnWidth(5, 20); // no horizontal bar to take room from the rows
        const int rowHeight = grid.QTableView::verticalHeader()->defaultSectionSize();
        const int inner =
            grid.QWidget::height() - 2 * grid.frameWidth() - grid.horizontalHeader()->sizeHint().height();
        const int fit = inner / rowHeight;
        grid.resize(grid.QWidget::width(), grid.QWidget::height() - (inner - fit * rowHeight));
        rows = fit + (rows == -2 ? 1 : 0);
    }
    grid.setRowCount(rows);
    grid.endUpdate();
    QCOMPARE(qRound(grid.width()), 6615);

    const GridScrollBar& bar = grid.verticalScrollBar();
    QCOMPARE(bar.visible(), scrollBar);
    QVERIFY(bar.width() > 0);
    const int pixels = grid.QWidget::width();
    const int last = pixels - 4 - (45 + 60 + 80 + 80 + 80) - (bar.visible() ? bar.width() : 0);
    grid.setColumnWidth(5, last);

    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.qtVerticalScrollBar()->isVisible(), scrollBar);
    QCOMPARE(bar.visible(), scrollBar);
    if (scrollBar) {
        QCOMPARE(grid.qtVerticalScrollBar()->width(), bar.width());
    }
    QCOMPARE(grid.viewport()->width(), grid.horizontalHeader()->length());
    QVERIFY(!grid.horizontalScrollBar()->isVisible());
}

// 720 writes between beginUpdate and endUpdate: no repaint while they happen, even when events
// are processed in between, and one announcement to the view at the end.
void tst_ZorvaneGrid::bulkUpdateRepaintsOnce() {
    ZorvaneGrid grid;
    placeLikeTheDemo(grid);
    sample::addSampleColumns(grid, std::nullopt);
    grid.setRowCount(120);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();

    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    grid.beginUpdate();
    grid.beginUpdate(); // nested, as the resize handler does inside a load
    for (int r = 0; r < 120; ++r) {
        grid.setCellValue(r, 0, CellValue::integer(r + 1));
        for (int c = 1; c < 6; ++c) {
            grid.setCellValue(r, c, CellValue::text(grid.columnKey(c) + " " + std::to_string(r + 1)));
        }
        QCoreApplication::processEvents();
    }
    grid.endUpdate();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    QCOMPARE(changes.count(), 0);

    grid.endUpdate();
    QTRY_COMPARE(counter.paints, 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(grid.model()->index(119, 5).data().toString(), QString("Description 120"));

    // Outside an update every write tells the view at once.
    grid.setCellValue(0, 1, CellValue::text("x"));
    QCOMPARE(changes.count(), 2);
}

void tst_ZorvaneGrid::loadTimeSettings() {
    ZorvaneGrid grid;
    sample::addSampleColumns(grid, std::nullopt);
    grid.setRowCount(2);

    grid.setSelectionMode(zp::SelectionMode::Row);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    grid.setSelectionMode(zp::SelectionMode::Column);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectColumns);

    grid.setGridLines(GridLines::None);
    QVERIFY(!grid.showGrid());
    grid.setGridLines(GridLines::Both);
    QVERIFY(grid.showGrid());

    grid.setColumnDragging(true);
    QVERIFY(grid.horizontalHeader()->sectionsMovable());

    QAbstractItemModel* model = grid.model();
    const QModelIndex cell = model->index(0, 1);
    QVERIFY(!model->setData(cell, "typed"));
    QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
    grid.setCellEditing(true);
    QVERIFY(model->flags(cell) & Qt::ItemIsEditable);
    QVERIFY(grid.editTriggers() & QAbstractItemView::DoubleClicked);
    QVERIFY(model->setData(cell, "typed"));
    QCOMPARE(grid.cellValue(0, 1).toText(), std::string("typed"));
}

QTEST_MAIN(tst_ZorvaneGrid)
#include "tst_zorvanegrid.moc"
