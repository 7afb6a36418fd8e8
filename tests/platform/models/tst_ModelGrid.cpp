#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/models/ModelGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "tests/support/FailureNumber.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QIcon>
#include <QItemDelegate>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace zp;
using zp::test::failureNumber;

Q_DECLARE_METATYPE(std::optional<zp::Colour>)

namespace {

// The tail makes a shortened text show: a copy cut anywhere below its 5004 characters no longer
// ends in " end" and compares unequal.
const QString LongNote = QString(5000, QLatin1Char('x')) + QStringLiteral(" end");

// Four columns as a user left them in a table view: "Note" dragged to the front, "Hidden"
// hidden, sections resized; amounts right-aligned, codes centred.
struct TableFixture {
    // Declared before the view, so it is destroyed after it and the view never outlives the model
    // it shows.
    QStandardItemModel model{3, 5};
    QTableView view;

    TableFixture() {
        const QStringList captions{"ID", "Name", "Amount", "Hidden", "Note"};
        model.setHorizontalHeaderLabels(captions);
        // Captions 1, 3 and 4 get no alignment at all, which leaves them to the header's own
        // default.
        model.setHeaderData(2, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
        model.setHeaderData(0, Qt::Horizontal, int(Qt::AlignLeft), Qt::TextAlignmentRole);
        for (int r = 0; r < 3; ++r) {
            auto* id = new QStandardItem;
            // Stored as a number, not as text, so the expected "2" of the second row has to come
            // out of the conversion for display.
            id->setData(r + 1, Qt::DisplayRole);
            id->setTextAlignment(Qt::AlignHCenter);
            model.setItem(r, 0, id);
            model.setItem(r, 1, new QStandardItem(QStringLiteral("Name %1").arg(r + 1)));
            auto* amount = new QStandardItem;
            // One column holds two types: dates in rows 0 and 1, a double in row 2. The text must
            // therefore be made from each cell's own value, not from the column.
            amount->setData(r == 2 ? QVariant(1234.5) : QVariant(QDate(2024, 2, 29)), Qt::DisplayRole);
            amount->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            model.setItem(r, 2, amount);
            model.setItem(r, 3, new QStandardItem(QStringLiteral("secret")));
            // Row 0 gives the empty cell, rows 1 and 2 the very long one.
            model.setItem(r, 4, new QStandardItem(r == 0 ? QString() : LongNote));
        }
        view.setModel(&model);
        QHeaderView* h = view.horizontalHeader();
        h->setSectionsMovable(true);
        h->moveSection(4, 0); // visual order: Note, ID, Name, Amount, Hidden
        // Hiding and resizing take logical indexes, while moveSection counts visual positions.
        // That is why 4 still means Note below, although Note now stands first.
        h->setSectionHidden(3, true);
        h->resizeSection(0, 40);
        h->resizeSection(1, 150);
        h->resizeSection(2, 90);
        h->resizeSection(4, 300);
    }
};

// Held as std::int32_t so that they compare directly with what failureNumber returns.
constexpr auto GridChanged = static_cast<std::int32_t>(ErrorNumber::GridChanged);
constexpr auto OutOfRange = static_cast<std::int32_t>(ErrorNumber::IndexOutOfRange);

} // namespace

class tst_ModelGrid : public QObject {
    Q_OBJECT

private slots:
    // Texts and dates come out in one locale whatever the machine's.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The position is the visual one. Moving Note from 4 to 0 pushes the others one place on, so
    // ID goes from 0 to 1 and Hidden from 3 to 4.
    void columnsFollowTheHeader_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("headerAlign");
        QTest::newRow("ID, own left caption") << 0 << "ID" << 1 << true << 40 << align::Left;
        // The model gives this caption no alignment, so the centring comes from the horizontal
        // header view, whose default it is.
        QTest::newRow("Name, header's default") << 1 << "Name" << 2 << true << 150 << align::Center;
        QTest::newRow("Amount, right caption") << 2 << "Amount" << 3 << true << 90 << align::Right;
        // A hidden column keeps its position. The width of 0 is a filler that the test does not
        // compare.
        QTest::newRow("Hidden") << 3 << "Hidden" << 4 << false << 0 << align::Center;
        QTest::newRow("Note, moved to the front") << 4 << "Note" << 0 << true << 300 << align::Center;
    }
    void columnsFollowTheHeader() {
        QFETCH(int, column);
        QFETCH(QString, caption);
        QFETCH(int, position);
        QFETCH(bool, visible);
        QFETCH(int, width);
        QFETCH(int, headerAlign);
        TableFixture t;
        ModelGrid grid(t.model, t.view.horizontalHeader());
        // The hidden column is counted too: callers find it by columnVisible, not by a smaller
        // count.
        QCOMPARE(grid.columnCount(), 5);
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(QString::fromStdString(grid.columnHeader(column)), caption);
        QCOMPARE(grid.columnPosition(column), position);
        QCOMPARE(grid.columnVisible(column), visible);
        if (visible)
            QCOMPARE(grid.columnWidth(column), width);
        QCOMPARE(grid.columnHeaderAlign(column), headerAlign);
    }

    void cellsAreTheDisplayText_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::newRow("number, centred") << 1 << 0 << "2" << align::Center;
        QTest::newRow("text, no alignment given") << 0 << 1 << "Name 1" << align::Left;
        // The short date of the English (United States) locale set in initTestCase: month, day and
        // a two-digit year. On a machine with another locale the text would differ without that
        // call.
        QTest::newRow("date, trailing") << 0 << 2 << "2/29/24" << align::Right;
        QTest::newRow("double") << 2 << 2 << "1234.5" << align::Right;
        QTest::newRow("empty") << 0 << 4 << "" << align::Left;
        QTest::newRow("very long") << 1 << 4 << LongNote << align::Left;
    }
    void cellsAreTheDisplayText() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, alignment);
        TableFixture t;
        ModelGrid grid(t.model, t.view.horizontalHeader());
        QCOMPARE(QString::fromStdString(grid.cellValue(row, column).toText()), text);
        QCOMPARE(grid.cellAlign(row, column), alignment);
    }

    // With no header view the model alone decides: position equals model index, nothing is hidden,
    // and a width comes from the caption's size hint, here 250, or else from DefaultColumnWidth. A
    // caption without alignment is now left-aligned, where a header view would centre it.
    void withoutHeaderEveryColumnInModelOrder() {
        QStandardItemModel model(1, 2);
        model.setHeaderData(1, Qt::Horizontal, QSize(250, 20), Qt::SizeHintRole);
        ModelGrid grid(model);
        QCOMPARE(grid.columnPosition(0), 0);
        QCOMPARE(grid.columnPosition(1), 1);
        QVERIFY(grid.columnVisible(0) && grid.columnVisible(1));
        QCOMPARE(grid.columnWidth(0), ModelGrid::DefaultColumnWidth);
        QCOMPARE(grid.columnWidth(1), 250);
        QCOMPARE(grid.columnHeaderAlign(0), align::Left);
    }

    void headerOfAnotherModelOrVerticalIsRefused() {
        TableFixture t;
        QStandardItemModel other(1, 1);
        const auto invalid = static_cast<std::int32_t>(ErrorNumber::ArgumentNotOptional);
        // This header shows t.model, so its sections say nothing about the columns of other.
        QCOMPARE(failureNumber([&] { ModelGrid g(other, t.view.horizontalHeader()); }), invalid);
        // Here the model is the right one, but the sections of a vertical header stand for rows.
        QCOMPARE(failureNumber([&] { ModelGrid g(t.model, t.view.verticalHeader()); }), invalid);
    }

    // Valid rows are 0 to 2 and valid columns 0 to 4, so 3 and 5 are the first values past the end
    // and -1 the first before the start.
    void indexesOutsideTheModelFail() {
        TableFixture t;
        ModelGrid grid(t.model, t.view.horizontalHeader());
        QCOMPARE(failureNumber([&] { grid.cellValue(3, 0); }), OutOfRange);
        QCOMPARE(failureNumber([&] { grid.cellAlign(-1, 0); }), OutOfRange);
        QCOMPARE(failureNumber([&] { grid.columnWidth(5); }), OutOfRange);
        QCOMPARE(failureNumber([&] { grid.columnHeader(-1); }), OutOfRange);
    }

    void aChangeOfShapeFailsEveryRead_data() {
        QTest::addColumn<std::function<void(TableFixture&)>>("change");
        QTest::newRow("row inserted")
            << std::function<void(TableFixture&)>([](TableFixture& t) { t.model.insertRow(0); });
        QTest::newRow("row removed") << std::function<void(TableFixture&)>(
            [](TableFixture& t) { t.model.removeRow(2); });
        QTest::newRow("column removed")
            << std::function<void(TableFixture&)>([](TableFixture& t) { t.model.removeColumn(1); });
        QTest::newRow("sorted") << std::function<void(TableFixture&)>(
            [](TableFixture& t) { t.model.sort(1); });
        QTest::newRow("reset") << std::function<void(TableFixture&)>(
            [](TableFixture& t) { t.model.clear(); });
        QTest::newRow("section moved") << std::function<void(TableFixture&)>(
            [](TableFixture& t) { t.view.horizontalHeader()->moveSection(0, 2); });
        QTest::newRow("model replaced in the view")
            << std::function<void(TableFixture&)>([](TableFixture& t) { t.view.setModel(nullptr); });
    }
    void aChangeOfShapeFailsEveryRead() {
        QFETCH(std::function<void(TableFixture&)>, change);
        TableFixture t;
        ModelGrid grid(t.model, t.view.horizontalHeader());
        QCOMPARE(grid.cellValue(0, 1).toText(), std::string("Name 1"));
        change(t);
        QCOMPARE(failureNumber([&] { grid.cellValue(0, 1); }), GridChanged);
        QCOMPARE(failureNumber([&] { grid.rowCount(); }), GridChanged);
        QCOMPARE(failureNumber([&] { grid.columnPosition(0); }), GridChanged);
    }

    void aDestroyedModelOrHeaderFailsInsteadOfCrashing() {
        {
            auto model = std::make_unique<QStandardItemModel>(2, 2);
            ModelGrid grid(*model);
            // The model dies while the grid still refers to it, so the grid must notice this for
            // itself and also be destroyed afterwards without the model.
            model.reset();
            QCOMPARE(failureNumber([&] { grid.cellValue(0, 0); }), GridChanged);
        }
        TableFixture t;
        // A view of its own, so that the header can be destroyed while t.model stays alive. The
        // header belongs to the view and goes with it.
        auto view = std::make_unique<QTableView>();
        view->setModel(&t.model);
        ModelGrid grid(t.model, view->horizontalHeader());
        view.reset();
        QCOMPARE(failureNumber([&] { grid.columnWidth(0); }), GridChanged);
    }

    // The report reads the columns in the view's order, leaves out the hidden one and aligns as
    // the model says.
    void reportPrintsWhatTheViewShows() {
        TableFixture t;
        ModelGrid grid(t.model, t.view.horizontalHeader());
        RecordingPrinterCatalog device;
        RecordingMessageBox messages;
        test::ScriptedDialogs dialogs;
        PrintCommand module(device, messages, dialogs);
        QVERIFY(module.printReport(grid, "Table"));
        const QString log = QString::fromStdString(device.logText());
        QStringList captions;
        for (const QString& line : log.split('\n'))
            if (line.startsWith(QLatin1String("Text \"")))
                captions << line.section('"', 1, 1);
        QCOMPARE(captions.mid(1, 4), (QStringList{"Note", "ID", "Name", "Amount"}));
        QVERIFY(!log.contains(QLatin1String("secret")));
        QVERIFY(log.contains(QLatin1String("Text \"2/29/24\"")));
    }

    // The text of a cell is the one the view paints: its delegate's displayText in the locale
    // the view hands its items, which leaves group separators out.
    void textsAreWhatTheViewShows_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        const QVariant third = 1428.4285714285713;
        QTest::newRow("double, English") << third << "en_US"
                                         << "1428.43";
        QTest::newRow("double, German") << third << "de_DE"
                                        << "1428,43";
        QTest::newRow("double of many digits") << QVariant(3703703.673) << "en_US"
                                               << "3.7037E+06";
        QTest::newRow("integer, German") << QVariant(1234567) << "de_DE"
                                         << "1234567";
        QTest::newRow("date, German") << QVariant(QDate(2024, 2, 29)) << "de_DE"
                                      << "29.02.24";
        QTest::newRow("date and time, English")
            << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5))) << "en_US"
            << "2/29/24 1:05 PM";
        QTest::newRow("text with a line break") << QVariant(QStringLiteral("two\nlines")) << "de_DE"
                                                << "two\nlines";
    }
    void textsAreWhatTheViewShows() {
        QFETCH(QVariant, value);
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), value);
        QTableView view;
        view.setModel(&model);
        view.setLocale(QLocale(locale));
        ModelGrid grid(view);
        QCOMPARE(QString::fromStdString(grid.cellValue(0, 0).toText()), shown);
    }

    // A display value that is a number, a date or a time is a number to the report, which then
    // never cuts it; any other value is a text, digits or not.
    void numbersAreTheValuesTypes_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("number");
        QTest::newRow("int") << QVariant(-12) << true;
        QTest::newRow("unsigned") << QVariant(12u) << true;
        QTest::newRow("qlonglong") << QVariant(qlonglong(1) << 40) << true;
        QTest::newRow("qulonglong") << QVariant(qulonglong(1) << 63) << true;
        QTest::newRow("short") << QVariant::fromValue(short(7)) << true;
        QTest::newRow("double") << QVariant(3.16887651727315e-11) << true;
        QTest::newRow("float") << QVariant(2.5f) << true;
        QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << true;
        QTest::newRow("time") << QVariant(QTime(13, 5)) << true;
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5))) << true;
        QTest::newRow("digits in a string") << QVariant(QStringLiteral("12")) << false;
        QTest::newRow("truth value") << QVariant(true) << false;
        QTest::newRow("character") << QVariant(QChar(u'7')) << false;
    }
    void numbersAreTheValuesTypes() {
        QFETCH(QVariant, value);
        QFETCH(bool, number);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), value);
        QTableView view;
        view.setModel(&model);
        ModelGrid grid(view);
        QCOMPARE(grid.cellValue(0, 0).isNumber(), number);
    }

    // A delegate's own displayText is honoured; one that is no QStyledItemDelegate, and a model
    // printed without its view, get the standard delegate's text.
    void delegatesAndModelsWithoutView() {
        // Writes two decimals in the locale it is handed, so 2.5 gives "2,50 EUR" only if the grid
        // passes on the view's German locale.
        class Euros final : public QStyledItemDelegate {
        public:
            QString displayText(const QVariant& value, const QLocale& locale) const override {
                return locale.toString(value.toDouble(), 'f', 2) + QStringLiteral(" EUR");
            }
        };
        QStandardItemModel model(1, 2);
        model.setData(model.index(0, 0), 2.5);
        model.setData(model.index(0, 1), 1428.4285714285713);
        QTableView view;
        view.setModel(&model);
        view.setLocale(QLocale(QLocale::German, QLocale::Germany));
        // A view does not take ownership of its delegates. They live here and, being declared
        // before the grids, are destroyed after them.
        Euros euros;
        QItemDelegate plain;
        view.setItemDelegateForColumn(0, &euros);
        view.setItemDelegateForColumn(1, &plain);
        ModelGrid shown(view);
        QCOMPARE(shown.cellValue(0, 0).toText(), std::string("2,50 EUR"));
        QCOMPARE(shown.cellValue(0, 1).toText(), std::string("1428,43"));
        // Without the view both its delegates and its German locale are gone: the same cells now
        // follow the default locale set in initTestCase.
        ModelGrid modelOnly(model);
        QCOMPARE(modelOnly.cellValue(0, 0).toText(), std::string("2.5"));
        QCOMPARE(modelOnly.cellValue(0, 1).toText(), std::string("1428.43"));
    }

    // Rows the view hides are left out and moved rows come in the view's order; the selection
    // keeps the shown rows that hold a selected cell.
    void rowsAreTheOnesTheViewShows_data() {
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QList<int>>("selected"); // cells (row, column 0); empty: all shown rows
        QTest::addColumn<bool>("moveLastFirst");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all") << QList<int>{} << QList<int>{} << false
                             << QStringList{"r0", "r1", "r2", "r3", "r4"};
        QTest::newRow("hidden") << QList<int>{1, 3} << QList<int>{} << false << QStringList{"r0", "r2", "r4"};
        QTest::newRow("moved") << QList<int>{1} << QList<int>{} << true
                               << QStringList{"r4", "r0", "r2", "r3"};
        QTest::newRow("moved, none hidden")
            << QList<int>{} << QList<int>{} << true << QStringList{"r4", "r0", "r1", "r2", "r3"};
        QTest::newRow("selected, one of them hidden")
            << QList<int>{2} << QList<int>{4, 2, 1} << false << QStringList{"r1", "r4"};
        QTest::newRow("selection empty") << QList<int>{} << QList<int>{-1} << false << QStringList{};
    }
    void rowsAreTheOnesTheViewShows() {
        QFETCH(QList<int>, hidden);
        QFETCH(QList<int>, selected);
        QFETCH(bool, moveLastFirst);
        QFETCH(QStringList, rows);
        QStandardItemModel model(5, 2);
        for (int r = 0; r < 5; ++r)
            model.setItem(r, 0, new QStandardItem(QStringLiteral("r%1").arg(r)));
        QTableView view;
        view.setModel(&model);
        for (int r : hidden)
            view.setRowHidden(r, true);
        if (moveLastFirst)
            view.verticalHeader()->moveSection(4, 0);
        for (int r : selected)
            if (r >= 0)
                view.selectionModel()->select(model.index(r, 1), QItemSelectionModel::Select);
        ModelGrid grid(view, selected.isEmpty() ? ModelGrid::Rows::Shown : ModelGrid::Rows::Selected);
        QStringList printed;
        for (std::int32_t r = 0; r < grid.rowCount(); ++r)
            printed << QString::fromStdString(grid.cellValue(r, 0).toText());
        QCOMPARE(printed, rows);
        QCOMPARE(failureNumber([&] { grid.cellValue(grid.rowCount(), 0); }), OutOfRange);
    }

    void cellStyleIsTheModelsFontAndColours() {
        QStandardItemModel model(1, 5);
        QFont bold;
        bold.setBold(true);
        QFont italicUnderlined;
        italicUnderlined.setItalic(true);
        italicUnderlined.setUnderline(true);
        model.setData(model.index(0, 0), bold, Qt::FontRole);
        model.setData(model.index(0, 0), QColor(200, 0, 0), Qt::ForegroundRole);
        model.setData(model.index(0, 1), italicUnderlined, Qt::FontRole);
        model.setData(model.index(0, 1), QBrush(QColor(0, 0, 255, 51)), Qt::BackgroundRole); // 20 % on paper
        model.setData(model.index(0, 2), QBrush(QLinearGradient(0, 0, 1, 1)), Qt::BackgroundRole);
        // A pattern brush still has a single colour, so the cell gets full green and the pattern
        // is dropped.
        model.setData(model.index(0, 3), QBrush(Qt::green, Qt::Dense4Pattern), Qt::ForegroundRole);
        ModelGrid grid(model);
        const CellStyle first = grid.cellStyle(0, 0);
        QVERIFY(first.bold && !first.italic && !first.underline);
        QCOMPARE(first.foreground, std::optional<Colour>(colour::rgb(200, 0, 0)));
        QCOMPARE(first.background, std::nullopt);
        const CellStyle second = grid.cellStyle(0, 1);
        QVERIFY(!second.bold && second.italic && second.underline);
        // The alpha of 51 out of 255 is a fifth, laid over white: red and green become 0.8 x 255 =
        // 204, while blue stays at 255.
        QCOMPARE(second.background, std::optional<Colour>(colour::rgb(204, 204, 255)));
        QVERIFY(grid.cellStyle(0, 2).isPlain()); // a gradient has no one colour
        QCOMPARE(grid.cellStyle(0, 3).foreground, std::optional<Colour>(colour::rgb(0, 255, 0)));
        QVERIFY(grid.cellStyle(0, 4).isPlain());
    }

    // The check state role where it holds a value, as the view's check box shows it.
    void checkStatesAreTheViewsCheckBoxes_data() {
        QTest::addColumn<QVariant>("role");
        QTest::addColumn<int>("mark"); // -1: none
        QTest::newRow("no role: no check box") << QVariant() << -1;
        QTest::newRow("unchecked") << QVariant(int(Qt::Unchecked)) << int(CheckMark::Unchecked);
        QTest::newRow("partly checked")
            << QVariant(int(Qt::PartiallyChecked)) << int(CheckMark::PartlyChecked);
        QTest::newRow("checked") << QVariant(int(Qt::Checked)) << int(CheckMark::Checked);
    }

    void checkStatesAreTheViewsCheckBoxes() {
        QFETCH(QVariant, role);
        QFETCH(int, mark);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("text"));
        if (role.isValid())
            model.setData(model.index(0, 0), role, Qt::CheckStateRole);
        ModelGrid grid(model);
        const CellMarks marks = grid.cellMarks(0, 0);
        QCOMPARE(marks.check ? int(*marks.check) : -1, mark);
        QVERIFY(!marks.image && !marks.swatch);
    }

    // The decoration role as the standard delegate draws it: an icon at the view's icon size
    // (the style's small one without a view), a pixmap or an image as it is, a colour as a
    // swatch on paper.
    void decorationsAreTheViewsPictures_data() {
        QTest::addColumn<QVariant>("decoration");
        QTest::addColumn<bool>("inView");
        QTest::addColumn<QSize>("imageSize"); // empty: no image
        QTest::addColumn<std::optional<Colour>>("swatch");
        QPixmap big(64, 64);
        big.fill(Qt::darkGreen);
        const int small = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        QPixmap pixmap(10, 6);
        pixmap.fill(Qt::red);
        QImage image(7, 3, QImage::Format_ARGB32);
        image.fill(QColor(255, 0, 0, 128));
        QTest::newRow("an icon at the view's icon size")
            << QVariant(QIcon(big)) << true << QSize(24, 24) << std::optional<Colour>();
        QTest::newRow("an icon without a view at the style's small size")
            << QVariant(QIcon(big)) << false << QSize(small, small) << std::optional<Colour>();
        QTest::newRow("a pixmap as it is")
            << QVariant(pixmap) << true << QSize(10, 6) << std::optional<Colour>();
        QTest::newRow("an image as it is, translucent")
            << QVariant(image) << false << QSize(7, 3) << std::optional<Colour>();
        QTest::newRow("a colour is a swatch on paper") << QVariant(QColor(0, 0, 255, 51)) << false << QSize()
                                                       << std::optional<Colour>(colour::rgb(204, 204, 255));
        QTest::newRow("a text decoration is none")
            << QVariant(QStringLiteral("x")) << true << QSize() << std::optional<Colour>();
    }

    void decorationsAreTheViewsPictures() {
        QFETCH(QVariant, decoration);
        QFETCH(bool, inView);
        QFETCH(QSize, imageSize);
        QFETCH(std::optional<Colour>, swatch);
        QStandardItemModel model(2, 1);
        for (int r = 0; r < 2; ++r)
            model.setData(model.index(r, 0), decoration, Qt::DecorationRole);
        QTableView view;
        view.setIconSize(QSize(24, 24));
        view.setModel(&model);
        std::unique_ptr<ModelGrid> grid =
            inView ? std::make_unique<ModelGrid>(view) : std::make_unique<ModelGrid>(model);
        const CellMarks marks = grid->cellMarks(0, 0);
        QVERIFY(!marks.check);
        QCOMPARE(marks.swatch, swatch);
        QCOMPARE(marks.image ? QSize(marks.image->width(), marks.image->height()) : QSize(), imageSize);
        if (!marks.image)
            return;
        // A translucent pixel keeps its colour apart from its alpha.
        if (decoration.userType() == QMetaType::QImage)
            QCOMPARE(marks.image->pixels().front(), 0x80FF0000u);
        // The same picture on the next row is the same pixels, not a copy.
        QCOMPARE(grid->cellMarks(1, 0).image, marks.image);
    }

    // A cell's roles are read together and kept for its next reads; data changed meanwhile are
    // read anew, not the kept ones.
    void aCellChangedBetweenReadsIsReadAnew() {
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), QStringLiteral("before"));
        ModelGrid grid(model);
        QCOMPARE(grid.cellValue(0, 0).toText(), std::string("before"));
        // These two reads fill the kept cell with the old text and the default alignment, which
        // the changes below must make stale.
        QCOMPARE(grid.cellAlign(0, 0), align::Left);
        // Changing data alters no shape, so the reads that follow must succeed with new values
        // instead of failing with GridChanged.
        model.setData(model.index(0, 0), QStringLiteral("after"));
        model.setData(model.index(0, 0), int(Qt::AlignRight), Qt::TextAlignmentRole);
        QFont bold;
        bold.setBold(true);
        model.setData(model.index(0, 0), bold, Qt::FontRole);
        QCOMPARE(grid.cellValue(0, 0).toText(), std::string("after"));
        QCOMPARE(grid.cellAlign(0, 0), align::Right);
        QVERIFY(grid.cellStyle(0, 0).bold);
        // Another cell, never filled: it gives an empty text, not the one kept for row 0.
        QCOMPARE(grid.cellValue(1, 0).toText(), std::string());
    }

    // A lazy SQL model: every row is printed, not only the ones loaded so far, and the database
    // file is left as it was.
    void sqlTableOnSqlite() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("orders.sqlite"));
        const QString connection = QStringLiteral("tst_ModelGrid");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec(
                QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, total REAL)")));
            QVERIFY(db.transaction());
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO orders (id, customer, total) VALUES (?, ?, ?)")));
            for (int i = 1; i <= 600; ++i) {
                q.addBindValue(i);
                q.addBindValue(i == 7 ? QVariant() : QVariant(QStringLiteral("Customer %1").arg(i)));
                q.addBindValue(i * 1.25);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            QVERIFY(db.commit());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray before = file.readAll();

            QSqlTableModel model(nullptr, db);
            model.setTable(QStringLiteral("orders"));
            QVERIFY(model.select());
            QVERIFY(model.rowCount() < 600); // loaded lazily
            {
                ModelGrid loaded(model, nullptr, ModelGrid::RowFetch::LoadedRows);
                QVERIFY(loaded.rowCount() < 600);
            }
            ModelGrid grid(model);
            QCOMPARE(grid.rowCount(), 600);
            QCOMPARE(grid.columnHeader(1), std::string("customer"));
            QCOMPARE(grid.cellValue(599, 0).toText(), std::string("600"));
            QCOMPARE(grid.cellValue(6, 1).toText(), std::string()); // NULL
            QCOMPARE(grid.cellValue(1, 2).toText(), std::string("2.5"));
            QCOMPARE(grid.cellValue(599, 1).toText(), std::string("Customer 600"));
            QVERIFY(!model.isDirty());
            file.seek(0);
            QCOMPARE(file.readAll(), before);
        }
        QSqlDatabase::removeDatabase(connection);
    }
};

// Creates the QApplication that the table views need before it runs the slots.
QTEST_MAIN(tst_ModelGrid)
#include "tst_ModelGrid.moc"
