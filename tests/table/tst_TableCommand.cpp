#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <sstream>
#include <string>

#include <cups/cups.h>

#include "platform/printing/CupsTestSeam.h"
#include "table/CsvTable.h"
#include "table/TableCommand.h"
#include "tests/support/PrintServer.h"

using zp::table::CsvTable;
using zp::table::TableCommand;

namespace {

// What the test writes over the CSV file once it is indexed; the hook takes no state of its own.
QByteArray replacement;

void replaceFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadWrite) || !f.resize(0) || f.write(replacement) != replacement.size())
        qFatal("cannot change the fixture");
}

// The file as indexed: more rows than the column widths are measured from.
QByteArray original() {
    QByteArray bytes("name,n\n");
    for (int i = 1; i <= 500; ++i)
        bytes += "row " + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
    return bytes;
}

// The program's stderr while it runs.
class CapturedStderr final {
public:
    CapturedStderr()
        : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedStderr() { std::cerr.rdbuf(old_); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    QString text() const { return QString::fromStdString(text_.str()); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

} // namespace

class tst_TableCommand : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void cleanup() { CsvTable::setIndexedHookForTesting(nullptr); }

    // The CSV file truncated or rewritten between the index pass and the printing: the job
    // stops with the changed-file failure and the print-failed status, not a signal. With
    // --widths no row is read before the report starts; without, measuring reads them first.
    void fileChangedWhilePrinting_data() {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("extra");
        const QByteArray before = original();
        const QStringList widths{QStringLiteral("--widths"), QStringLiteral("30,10")};
        QTest::newRow("truncated, printing") << before.left(before.size() / 2) << widths;
        QTest::newRow("truncated, measuring") << before.left(before.size() / 2) << QStringList();
        QTest::newRow("rewritten, printing") << QByteArray(before).replace("row", "line") << widths;
        QTest::newRow("emptied, printing") << QByteArray() << widths;
    }
    void fileChangedWhilePrinting() {
        QFETCH(QByteArray, after);
        QFETCH(QStringList, extra);
        const QByteArray before = original();
        const QString csv = dir_.filePath(QStringLiteral("changing.csv"));
        const QString pdf = dir_.filePath(QStringLiteral("changing.pdf"));
        QFile::remove(pdf);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        f.close();
        replacement = after;
        CsvTable::setIndexedHookForTesting(replaceFile);
        int status = -1;
        QString err;
        {
            const CapturedStderr captured;
            status = TableCommand::run(QStringList{QStringLiteral("zorvaneprint-table"), csv,
                                                   QStringLiteral("--output"), pdf, QStringLiteral("--quiet")} +
                                       extra);
            err = captured.text();
        }
        QCOMPARE(status, int(TableCommand::PrintFailed));
        QVERIFY2(err.contains(QLatin1String("51")) &&
                     err.contains(csv + QLatin1String(" changed while it was being printed")),
                 qPrintable(err));
        QVERIFY(!QFile::exists(pdf));
    }

    // A print server that stalls once it has the whole job, and does not answer the cancel
    // either: the job may still print, and the status (3) tells a script not to print again.
    void jobThatMayStillPrint() {
        zp::test::PrintServer server;
        ZP_START_PRINT_SERVER(server);
        server.addPdfQueue(QStringLiteral("held"));
        server.disable(QStringLiteral("held")); // the job waits: no race with its printing
        qputenv("CUPS_SERVER", server.socketPath().toUtf8());
        cupsSetServer(nullptr);
        const QString csv = dir_.filePath(QStringLiteral("uncertain.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(original()) > 0);
        f.close();
        zp::test_seam::setCupsStepHook([&](zp::test_seam::CupsStep step, int) {
            if (step == zp::test_seam::CupsStep::FinishDocument)
                server.pause();
        });
        int status = -1;
        QString err;
        {
            const CapturedStderr captured;
            status = TableCommand::run({QStringLiteral("zorvaneprint-table"), csv, QStringLiteral("--printer"),
                                        QStringLiteral("held")});
            err = captured.text();
        }
        zp::test_seam::setCupsStepHook({});
        server.resume();
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        QCOMPARE(status, int(TableCommand::MayStillPrint));
        QVERIFY2(err.trimmed().endsWith(QLatin1String("may still print")), qPrintable(err));
    }
};

QTEST_MAIN(tst_TableCommand)
#include "tst_TableCommand.moc"
