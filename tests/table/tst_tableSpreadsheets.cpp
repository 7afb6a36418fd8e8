#include "tests/support/PdfFile.h"
#include "tests/table/SpreadsheetFixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using zp::test::PdfFile;
namespace sheets = zp::test::sheets;

// Spreadsheets as a user prints them with the table program: the sheet chosen, what its page
// shows, and the messages and exit status of what is refused.
class tst_tableSpreadsheets : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    struct Run {
        int status = -1;
        QString error;
    };
    Run run(const QStringList& arguments) const {
        QProcess p;
        p.start(QStringLiteral(ZP_TABLE_BINARY), arguments);
        Run r;
        // A reader that loops for ever fails its check in seconds, naming what was run.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            r.error = QStringLiteral("timed out after 30 s: ") + arguments.join(QLatin1Char(' '));
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.error = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(sheets::writeZip(dir_.filePath(QStringLiteral("book.xlsx")), sheets::xlsx()));
        // Told by content, whatever the name says.
        QVERIFY(sheets::writeZip(dir_.filePath(QStringLiteral("book.csv")), sheets::ods()));
        QFile csv(dir_.filePath(QStringLiteral("plain.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("a,b\n1,2\n");
    }

    void prints_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text"); // the page's words, in order
        QTest::newRow("xlsx, the first sheet")
            << QStringList{"book.xlsx"}
            << "Item Price When Ok Tokyo 1,234.50 2024-01-05 TRUE Sum 1,234.50 #DIV/0! 12.50% merged";
        QTest::newRow("xlsx, a sheet by name")
            << QStringList{"--sheet", "Notes", "book.xlsx"} << "Note R&D Lab. 7";
        QTest::newRow("xlsx, a sheet by number, no header")
            << QStringList{"--sheet", "2", "--no-header", "book.xlsx"}
            << "Column 1 Column 2 Column 3 Note R&D Lab. 7";
        QTest::newRow("ods named .csv") << QStringList{"book.csv", "--columns", "Price,Item"}
                                        << "Price Item 1,234.50 \u20AC Tokyo merged again again";
    }
    void prints() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        const QString pdf = dir_.filePath(QStringLiteral("out.pdf"));
        QStringList args{QStringLiteral("--title"), QString(), QStringLiteral("-f"), QStringLiteral("-o"),
                         pdf};
        for (const QString& a : arguments)
            args << (a.contains(QLatin1Char('.')) ? dir_.filePath(a) : a);
        const Run r = run(args);
        QVERIFY2(r.status == 0, qPrintable(r.error));
        QCOMPARE(PdfFile(pdf).text(1).simplified().remove(QRegularExpression(QStringLiteral(" ?Page 1$"))),
                 text);
    }

    // Numbers print right-aligned, as a CSV file's do; texts and dates left.
    void numbersRightAligned() {
        const QString pdf = dir_.filePath(QStringLiteral("aligned.pdf"));
        const Run r = run(
            {QStringLiteral("-f"), QStringLiteral("-o"), pdf, dir_.filePath(QStringLiteral("book.xlsx"))});
        QVERIFY2(r.status == 0, qPrintable(r.error));
        QRectF price, amount, date, when;
        for (const PdfFile::Word& w : PdfFile(pdf).words(1)) {
            if (w.text == QLatin1String("Price"))
                price = w.box;
            else if (w.text == QLatin1String("1,234.50") && amount.isNull())
                amount = w.box;
            else if (w.text == QLatin1String("When"))
                when = w.box;
            else if (w.text == QLatin1String("2024-01-05"))
                date = w.box;
        }
        QVERIFY(!price.isNull() && !amount.isNull() && !date.isNull() && !when.isNull());
        QVERIFY2(qAbs(price.right() - amount.right()) < 1.0, "the numbers' column is right-aligned");
        QVERIFY2(qAbs(when.left() - date.left()) < 1.0, "the dates' column is left-aligned");
    }

    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such sheet")
            << QStringList{"--sheet", "Nope", "book.xlsx"}
            << "book.xlsx: no sheet \"Nope\" (the sheets: 1 \"Sales\", 2 \"Notes\")";
        QTest::newRow("--sheet for a CSV file")
            << QStringList{"--sheet", "2", "plain.csv"} << "--sheet is for spreadsheet files";
        QTest::newRow("--separator for a spreadsheet")
            << QStringList{"--separator", ";", "book.xlsx"} << "are for CSV files, not spreadsheets";
        QTest::newRow("truncated") << QStringList{"truncated.xlsx"}
                                   << "truncated.xlsx: is damaged or truncated";
    }
    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFile book(dir_.filePath(QStringLiteral("book.xlsx")));
        QVERIFY(book.open(QIODevice::ReadOnly));
        QFile truncated(dir_.filePath(QStringLiteral("truncated.xlsx")));
        QVERIFY(truncated.open(QIODevice::WriteOnly | QIODevice::Truncate));
        truncated.write(book.read(book.size() / 2));
        truncated.close();
        const QString pdf = dir_.filePath(QStringLiteral("refused.pdf"));
        QStringList args{QStringLiteral("-o"), pdf};
        for (const QString& a : arguments)
            args << (a.endsWith(QLatin1String(".xlsx")) || a.endsWith(QLatin1String(".csv"))
                         ? dir_.filePath(a)
                         : a);
        const Run r = run(args);
        QVERIFY2(r.status == 2, qPrintable(r.error));
        QVERIFY2(r.error.startsWith(QLatin1String("zorvaneprint-table: ")) && r.error.contains(message),
                 qPrintable(r.error));
        QVERIFY2(!QFile::exists(pdf), "nothing is printed");
    }
};

QTEST_GUILESS_MAIN(tst_tableSpreadsheets)
#include "tst_tableSpreadsheets.moc"
