#include "platform/core/Failure.h"
#include "table/SqliteTable.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

using zp::table::SqliteTable;

namespace {

using Cells = std::vector<std::string>;
using TableRead = std::function<void(SqliteTable&)>;

} // namespace

Q_DECLARE_METATYPE(TableRead)

// A query's result as the table tool reads it: columns and rows counted from 0, the places its
// messages name counted from 1.
class tst_SqliteTable : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string path_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("shop.db")).toStdString();
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db,
                                    "CREATE TABLE items(name TEXT, price REAL, stock INTEGER, mixed, empty);"
                                    "INSERT INTO items VALUES ('apple', 1.25, 10, 1, NULL),"
                                    " ('pear', NULL, 3, 'x' || char(7), NULL), ('plum', 0.5, NULL, 2, NULL);",
                                    nullptr, nullptr, &error);
        sqlite3_close(db);
        QVERIFY2(rc == SQLITE_OK, error);
    }

    // Headers, numeric columns (numbers only, NULLs aside, and at least one) and rows, read in
    // any order.
    void columnsAndRowsFromZero() {
        SqliteTable table(path_, SqliteTable::Source::Table, "items");
        QCOMPARE(table.columnCount(), 5);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.header(0), std::string("name"));
        QCOMPARE(table.header(4), std::string("empty"));
        const std::vector<bool> numeric{false, true, true, false, false};
        for (std::int32_t c = 0; c < 5; ++c)
            QVERIFY2(table.numeric(c) == numeric[std::size_t(c)], qPrintable(QString::number(c)));
        QCOMPARE(table.row(2), (Cells{"plum", "0.5", "", "2", ""}));
        QCOMPARE(table.row(0), (Cells{"apple", "1.25", "10", "1", ""}));
        QCOMPARE(table.row(1)[0], std::string("pear"));
    }

    // The control character stands in the second row of the result: "in row 2", when looked for
    // in the column holding it; columns outside the table hold none.
    void controlCharacterNamedAsUsersCount() {
        SqliteTable table(path_, SqliteTable::Source::Table, "items");
        QCOMPARE(table.firstLeftOutControl({3}), std::string("in row 2"));
        QCOMPARE(table.firstLeftOutControl({0, 1, 2, 4}), std::string());
        QCOMPARE(table.firstLeftOutControl({-1, 5}), std::string());
    }

    void indexOutsideNamesTheRange_data() {
        QTest::addColumn<TableRead>("read");
        QTest::addColumn<QString>("description");
        QTest::newRow("header past the last")
            << TableRead([](SqliteTable& t) { t.header(5); }) << "column 5 is not between 0 and 4";
        QTest::newRow("negative column")
            << TableRead([](SqliteTable& t) { t.numeric(-1); }) << "column -1 is not between 0 and 4";
        QTest::newRow("row past the last")
            << TableRead([](SqliteTable& t) { t.row(3); }) << "row 3 is not between 0 and 2";
        QTest::newRow("negative row")
            << TableRead([](SqliteTable& t) { t.row(-1); }) << "row -1 is not between 0 and 2";
    }
    void indexOutsideNamesTheRange() {
        QFETCH(TableRead, read);
        QFETCH(QString, description);
        SqliteTable table(path_, SqliteTable::Source::Table, "items");
        try {
            read(table);
            QFAIL("read outside the table");
        } catch (const zp::Failure& f) {
            QCOMPARE(f.number(), 381);
            QVERIFY2(QString::fromStdString(f.description()).contains(description), f.description().c_str());
        }
        QCOMPARE(table.row(2)[0], std::string("plum")); // the table still reads
    }
};

QTEST_GUILESS_MAIN(tst_SqliteTable)
#include "tst_SqliteTable.moc"
