#include "tests/support/PdfFile.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using zp::test::PdfFile;

namespace {

struct Run {
    int status = -1;
    QString err;
};

// Twelve numeric columns of the forms real files hold, on one page's width: far too narrow for
// most of them at the row font.
constexpr int Columns = 12;
const QStringList Values{"807.000000",   "5840.4",    "3.16887651727315e-11",
                         "-1234567.891", "42",        "0.000123",
                         "1e+100",       "6336",      "99.5",
                         "-0.25",        "123456789", "7.5"};

QString caption(int c) {
    return QStringLiteral("Col%1").arg(c + 1);
}

} // namespace

// Numbers the table tool prints are never cut, and captions stay inside their cells, read back
// from the PDF.
class tst_tableNumbers : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    Run run(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(ZP_TABLE_BINARY), args);
        Run r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString csvFile() {
        const QString path = dir_.filePath(QStringLiteral("numbers.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the CSV file");
        QStringList header;
        for (int c = 0; c < Columns; ++c)
            header << caption(c);
        f.write(header.join(QLatin1Char(',')).toUtf8() + "\n");
        for (int r = 0; r < 30; ++r) {
            QStringList row;
            for (int c = 0; c < Columns; ++c)
                row << Values[(r + c) % Values.size()];
            f.write(row.join(QLatin1Char(',')).toUtf8() + "\n");
        }
        return path;
    }

    // The same cells as INTEGER and REAL values, REALs as %.15g writes them.
    QString sqliteFile() {
        const QString path = dir_.filePath(QStringLiteral("numbers.db"));
        QFile::remove(path);
        sqlite3* db = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            qFatal("cannot make the database");
        QStringList columns;
        for (int c = 0; c < Columns; ++c)
            columns << caption(c);
        QString sql = QStringLiteral("CREATE TABLE t (%1);").arg(columns.join(QLatin1Char(',')));
        for (int r = 0; r < 30; ++r) {
            QStringList row;
            for (int c = 0; c < Columns; ++c)
                row << Values[(r + c) % Values.size()];
            sql += QStringLiteral("INSERT INTO t VALUES (%1);").arg(row.join(QLatin1Char(',')));
        }
        const bool made = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!made)
            qFatal("cannot fill the database");
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // No number ends in "...": each is printed whole, smaller, or as "###"; the warning names
    // each column whose numbers did so once.
    void numbersAreNeverCut_data() {
        QTest::addColumn<bool>("sqlite");
        QTest::newRow("CSV") << false;
        QTest::newRow("SQLite INTEGER and REAL") << true;
    }
    void numbersAreNeverCut() {
        QFETCH(bool, sqlite);
        const QString pdf = dir_.filePath(QStringLiteral("numbers.pdf"));
        QFile::remove(pdf);
        const QStringList input = sqlite ? QStringList{QStringLiteral("--sqlite"), sqliteFile(),
                                                       QStringLiteral("--table"), QStringLiteral("t")}
                                         : QStringList{csvFile()};
        const Run r =
            run(input + QStringList{QStringLiteral("--title"), QString(), QStringLiteral("-o"), pdf});
        QCOMPARE(r.status, 0);
        const PdfFile file(pdf);
        const QRegularExpression number(QStringLiteral("^[-+0-9.e]+$"));
        int whole = 0;
        int marks = 0;
        for (const PdfFile::Word& w : file.words(1)) {
            QVERIFY2(!(w.text.endsWith(QLatin1String("...")) && w.text.front().isDigit()),
                     qPrintable(w.text));
            if (w.text.startsWith(QLatin1Char('#')))
                ++marks;
            else if (number.match(w.text).hasMatch())
                whole += 1;
        }
        QCOMPARE(whole + marks, 30 * Columns + 1); // and "1" of "Page 1"
        // One warning, each column that did not fit named once.
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(
                     QLatin1String("zorvaneprint-table: warning: Numbers wider than their cells: ")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(QLatin1String("Widen these columns or print in landscape.")),
                 qPrintable(lines[0]));
        for (int c = 0; c < Columns; ++c)
            QVERIFY(lines[0].count(QStringLiteral("\"%1\"").arg(caption(c))) <= 1);
        QVERIFY(lines[0].contains(QLatin1String("\"Col1\"")));
        QVERIFY(run(input + QStringList{QStringLiteral("--quiet"), QStringLiteral("-o"), pdf,
                                        QStringLiteral("--force")})
                    .err.isEmpty());
    }

    // Every caption inside its cell less one inset (five 300-dpi pixels, 1.25 pt) on each side,
    // shortened with "..." or left out: right-aligned neighbours never run into each other, none
    // reaches past the table. Eight columns of equal widths across the content (the page less
    // half an inch on each side).
    void captionsInsideTheirCells() {
        const QString csv = dir_.filePath(QStringLiteral("captions.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID,Description of the item,Quantity ordered,Unit price in euros,Discount,Net amount,"
                "Tax,Total amount due\n1,2,3,4,5,6,7,8\n");
        f.close();
        const QString pdf = dir_.filePath(QStringLiteral("captions.pdf"));
        QFile::remove(pdf);
        const Run r = run({csv, QStringLiteral("--title"), QString(), QStringLiteral("--widths"),
                           QStringLiteral("1,1,1,1,1,1,1,1"), QStringLiteral("--align"),
                           QStringLiteral("r,r,r,r,r,l,c,r"), QStringLiteral("-o"), pdf});
        QCOMPARE(r.status, 0);
        const PdfFile file(pdf);
        const double left = 36;
        const double cell = (file.pageSize(1).width() - 72) / 8;
        const double insetPoints = 5 * 5 / 20.0; // five pixels of 300 dpi, each whole twips: 5
        const QList<PdfFile::Word> words = file.words(1);
        QVERIFY(!words.isEmpty());
        const double headerTop = words.front().box.top();
        std::vector<std::pair<double, double>> extents(8, {1e9, -1e9});
        int captionWords = 0;
        for (const PdfFile::Word& w : words) {
            if (std::abs(w.box.top() - headerTop) > 2)
                continue;
            ++captionWords;
            const int c = static_cast<int>((w.box.center().x() - left) / cell);
            QVERIFY2(c >= 0 && c < 8, qPrintable(w.text));
            extents[std::size_t(c)].first = std::min(extents[std::size_t(c)].first, w.box.left());
            extents[std::size_t(c)].second = std::max(extents[std::size_t(c)].second, w.box.right());
        }
        QVERIFY(captionWords >= 8);
        for (int c = 0; c < 8; ++c) {
            const auto [from, to] = extents[std::size_t(c)];
            if (from > to)
                continue; // left out
            // Within half a point: pdftotext measures a word by the PDF's glyph widths.
            QVERIFY2(from >= left + c * cell + insetPoints - 0.5 &&
                         to <= left + (c + 1) * cell - insetPoints + 0.5,
                     qPrintable(QStringLiteral("caption %1 from %2 to %3 in %4 to %5")
                                    .arg(c)
                                    .arg(from)
                                    .arg(to)
                                    .arg(left + c * cell)
                                    .arg(left + (c + 1) * cell)));
            if (c > 0 && extents[std::size_t(c - 1)].first <= extents[std::size_t(c - 1)].second)
                QVERIFY(from - extents[std::size_t(c - 1)].second >= insetPoints - 0.5);
        }
    }
};

QTEST_GUILESS_MAIN(tst_tableNumbers)
#include "tst_tableNumbers.moc"
