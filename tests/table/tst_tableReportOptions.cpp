#include "table/ReportArguments.h"
#include "tests/support/PdfFile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using zp::ReportOptions;
using zp::table::ReportArguments;
using zp::test::PdfFile;

namespace {

// The options a command line gives, or the message of the value it refuses.
struct Read {
    ReportOptions options;
    QString refused;
};
Read read(const QStringList& arguments) {
    const ReportArguments report;
    QCommandLineParser parser;
    parser.addOptions(report.options());
    Read r;
    if (!parser.parse(QStringList{QStringLiteral("zorvaneprint-table")} + arguments)) {
        r.refused = parser.errorText();
        return r;
    }
    try {
        r.options =
            report.read(parser, QStringLiteral("sales.csv"), QDateTime(QDate(2026, 12, 25), QTime(21, 30)));
    } catch (const ReportArguments::BadValue& e) {
        r.refused = QString::fromStdString(e.what());
    }
    return r;
}

} // namespace

// The table program's options that shape the report: what each gives, and the report it prints.
class tst_tableReportOptions : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void pages_data() {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("from"); // -1: refused
        QTest::addColumn<int>("to");
        QTest::newRow("first-last") << "2-3" << 2 << 3;
        QTest::newRow("one page") << "4" << 4 << 4;
        QTest::newRow("one page as a range") << "3-3" << 3 << 3;
        QTest::newRow("to the end") << "2-" << 2 << 0;
        QTest::newRow("page 0") << "0-2" << -1 << 0;
        QTest::newRow("backwards") << "3-2" << -1 << 0;
        QTest::newRow("no first") << "-3" << -1 << 0;
        QTest::newRow("not a number") << "two" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }
    void pages() {
        QFETCH(QString, range);
        QFETCH(int, from);
        QFETCH(int, to);
        const Read r = read({QStringLiteral("--pages"), range});
        if (from < 0) {
            QVERIFY2(r.refused.contains(QLatin1String("--pages")), qPrintable(r.refused));
            return;
        }
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QCOMPARE(r.options.fromPage, from);
        QCOMPARE(r.options.toPage, to);
    }

    void switchesAndDefaults() {
        const Read none = read({});
        QCOMPARE(none.options.headerBand, ReportOptions::HeaderBand::FirstPage);
        QCOMPARE(none.options.pageNumbers, ReportOptions::PageNumbers::PageN);
        QCOMPARE(none.options.fromPage, 0);
        QVERIFY(none.options.footerLeft.isEmpty() && none.options.footerRight.isEmpty());
        const Read both = read({QStringLiteral("--header-every-page"), QStringLiteral("--page-of")});
        QCOMPARE(both.options.headerBand, ReportOptions::HeaderBand::EveryPage);
        QCOMPARE(both.options.pageNumbers, ReportOptions::PageNumbers::PageNOfM);
    }

    void footerCodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        const QDateTime at(QDate(2026, 12, 25), QTime(21, 30));
        const QLocale locale = QLocale::system();
        QTest::newRow("file") << "%f"
                              << "sales.csv";
        QTest::newRow("date and time")
            << "%d %t"
            << locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(at.time(), QLocale::ShortFormat);
        QTest::newRow("percent sign") << "100%% of %f"
                                      << "100% of sales.csv";
        QTest::newRow("other codes stay") << "50% %x %"
                                          << "50% %x %";
    }
    void footerCodes() {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        const Read r = read({QStringLiteral("--footer-left"), text, QStringLiteral("--footer-right"), text});
        QCOMPARE(r.options.footerLeft, expanded);
        QCOMPARE(r.options.footerRight, expanded);
    }

    // As a user runs it: pages 2 to 3 of a longer report, each with the captions and
    // "Page N of M", the file's name at the footer's left; page 3 alone; a range past the end fails.
    void printsTheShapedReport() {
        QVERIFY(dir_.isValid());
        const QString csv = dir_.filePath(QStringLiteral("people.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Person,Town\n");
        for (int i = 1; i <= 150; ++i)
            f.write(QStringLiteral("Person %1,Town %1\n").arg(i).toUtf8());
        f.close();
        auto run = [&](const QStringList& args, const QString& pdf) {
            QProcess p;
            p.start(QStringLiteral(ZP_TABLE_BINARY), args + QStringList{QStringLiteral("-o"), pdf, csv});
            if (!p.waitForFinished(120000))
                return -1;
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        const QString whole = dir_.filePath(QStringLiteral("whole.pdf"));
        QCOMPARE(run({QStringLiteral("--page-of")}, whole), 0);
        const int pages = PdfFile(whole).pageCount();
        QVERIFY(pages >= 4);
        const QString part = dir_.filePath(QStringLiteral("part.pdf"));
        QCOMPARE(run({QStringLiteral("--header-every-page"), QStringLiteral("--page-of"),
                      QStringLiteral("--pages"), QStringLiteral("2-3"), QStringLiteral("--footer-left"),
                      QStringLiteral("%f")},
                     part),
                 0);
        const PdfFile pdf(part);
        QCOMPARE(pdf.pageCount(), 2);
        for (int n = 1; n <= 2; ++n) {
            const QString text = pdf.text(n).simplified();
            QVERIFY2(text.startsWith(QLatin1String("Person Town Person ")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("people.csv Page %1 of ").arg(n + 1)), qPrintable(text));
        }
        const QString third = dir_.filePath(QStringLiteral("third.pdf"));
        QCOMPARE(run({QStringLiteral("--page-of"), QStringLiteral("--pages"), QStringLiteral("3-3")}, third),
                 0);
        QCOMPARE(PdfFile(third).pageCount(), 1);
        QVERIFY2(PdfFile(third).text(1).simplified().contains(QStringLiteral("Page 3 of")),
                 qPrintable(PdfFile(third).text(1)));
        QCOMPARE(run({QStringLiteral("--pages"), QStringLiteral("%1-").arg(pages + 1)},
                     dir_.filePath(QStringLiteral("none.pdf"))),
                 1);
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("none.pdf"))));
        QCOMPARE(
            run({QStringLiteral("--pages"), QStringLiteral("3-2")}, dir_.filePath(QStringLiteral("bad.pdf"))),
            2);
    }
};

QTEST_GUILESS_MAIN(tst_tableReportOptions)
#include "tst_tableReportOptions.moc"
