#include "platform/core/Interruption.h"
#include "platform/printserver/CupsTestSeam.h"
#include "table/CsvTable.h"
#include "table/TableCommand.h"
#include "tests/support/PrintServer.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cups/cups.h>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

using zp::Interruption;
using zp::table::CsvTable;
using zp::table::TableCommand;

namespace {

// What the test writes over the CSV file once it is indexed; the hook takes no state of its own.
QByteArray replacement;
bool timePutBack = false; // the file's modification time set back to what it was

void replaceFile(const std::string& path) {
    const QByteArray name = QFile::encodeName(QString::fromStdString(path));
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        qFatal("cannot read the fixture's times");
    // Past the file system's time step, so that the change time of the rewrite differs.
    QThread::msleep(30);
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadWrite) || !f.resize(0) || f.write(replacement) != replacement.size())
        qFatal("cannot change the fixture");
    f.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (timePutBack && ::utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
        qFatal("cannot put the fixture's time back");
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
    // stops with the changed-file failure, naming the file, and the bad-input status, not a
    // signal. With --widths no row is read before the report starts; without, measuring reads
    // them first. Bytes rewritten in place whose modification time is put back are told by the
    // change time.
    void fileChangedWhilePrinting_data() {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("timeBack");
        const QByteArray before = original();
        const QStringList widths{QStringLiteral("--widths"), QStringLiteral("30,10")};
        QTest::newRow("truncated, printing") << before.left(before.size() / 2) << widths << false;
        QTest::newRow("truncated, measuring") << before.left(before.size() / 2) << QStringList() << false;
        QTest::newRow("rewritten, printing") << QByteArray(before).replace("row", "line") << widths << false;
        QTest::newRow("emptied, printing") << QByteArray() << widths << false;
        QTest::newRow("rewritten in place, time put back")
            << QByteArray(before).replace("row", "ROW") << widths << true;
    }
    void fileChangedWhilePrinting() {
        QFETCH(QByteArray, after);
        QFETCH(QStringList, extra);
        QFETCH(bool, timeBack);
        timePutBack = timeBack;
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
            status =
                TableCommand::run(QStringList{QStringLiteral("zorvaneprint-table"), csv,
                                              QStringLiteral("--output"), pdf, QStringLiteral("--quiet")} +
                                  extra);
            err = captured.text();
        }
        QCOMPARE(status, int(TableCommand::BadUsage));
        QCOMPARE(err,
                 QStringLiteral("zorvaneprint-table: 35610  The table changed while it was being printed: ") +
                     csv + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(pdf));
    }

    // A signal to stop once the file is indexed, before the columns are measured or (with
    // --widths) before the pages are drawn: the report stops at a row (or before it starts, when
    // it has none), no file appears, and the status is the signal's.
    void signalWhileDrawingStops_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("measuring") << original() << QStringList();
        QTest::newRow("drawing") << original()
                                 << QStringList{QStringLiteral("--widths"), QStringLiteral("30,10")};
        QTest::newRow("no rows") << QByteArray("name,n\n") << QStringList();
    }
    void signalWhileDrawingStops() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, extra);
        const QString csv = dir_.filePath(QStringLiteral("stopped.csv"));
        const QString pdf = dir_.filePath(QStringLiteral("stopped.pdf"));
        QFile::remove(pdf);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        Interruption::catchSignals();
        CsvTable::setIndexedHookForTesting([](const std::string&) { ::raise(SIGTERM); });
        const auto restore = qScopeGuard([] {
            std::signal(SIGTERM, SIG_DFL);
            Interruption::forgetForTesting();
        });
        int status = -1;
        QString err;
        {
            const CapturedStderr captured;
            status = TableCommand::run(
                QStringList{QStringLiteral("zorvaneprint-table"), csv, QStringLiteral("-o"), pdf} + extra);
            err = captured.text();
        }
        QCOMPARE(status, 128 + SIGTERM);
        QCOMPARE(err, QStringLiteral("zorvaneprint-table: interrupted by SIGTERM; nothing was printed\n"));
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral(".zorvaneprint-*")}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    // INT, TERM or HUP while the spool file is being sent: the job is cancelled on the server,
    // the spool file is gone, the message says the job was cancelled and the status is the
    // signal's. The signal is raised in this process at the step of sending the document.
    void signalWhileSendingCancelsTheJob_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("INT") << int(SIGINT) << "SIGINT";
        QTest::newRow("TERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("HUP") << int(SIGHUP) << "SIGHUP";
    }
    void signalWhileSendingCancelsTheJob() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        zp::test::PrintServer server;
        ZP_START_PRINT_SERVER(server);
        server.addPdfQueue(QStringLiteral("held"));
        server.disable(QStringLiteral("held")); // a job that was not cancelled stays to be seen
        qputenv("CUPS_SERVER", server.socketPath().toUtf8());
        cupsSetServer(nullptr);
        const QTemporaryDir temp;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString csv = dir_.filePath(QStringLiteral("interrupted.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(original()) > 0);
        f.close();
        Interruption::catchSignals();
        QStringList spooled;
        zp::test_seam::setCupsStepHook([&](zp::test_seam::CupsStep step, int) {
            if (step == zp::test_seam::CupsStep::SendData) {
                spooled = QDir(temp.path()).entryList(QDir::Files);
                ::raise(signal);
            }
        });
        const auto restore = qScopeGuard([&] {
            zp::test_seam::setCupsStepHook({});
            for (const int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            Interruption::forgetForTesting();
            qputenv("TMPDIR", savedTmp);
            qunsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        });
        int status = -1;
        QString err;
        {
            const CapturedStderr captured;
            status =
                TableCommand::run({QStringLiteral("zorvaneprint-table"), csv, QStringLiteral("--printer"),
                                   QStringLiteral("held"), QStringLiteral("--quiet")});
            err = captured.text();
        }
        QCOMPARE(status, 128 + signal);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^zorvaneprint-table: 482  Printer error: the job for \"held\" "
                                    "failed: interrupted by %1; job \\d+ was cancelled and will not "
                                    "print\n$")
                         .arg(name))
                     .match(err)
                     .hasMatch(),
                 qPrintable(err));
        QCOMPARE(server.activeJobs(QStringLiteral("held")), 0);
        QCOMPARE(spooled.size(), 1); // the spool file was there while it was sent
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList());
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
        bool stuck = false;
        {
            const CapturedStderr captured;
            // Stalled at the end and at the cancel: some 10 s in all when each wait is bounded.
            const zp::test::Watchdog watchdog(std::chrono::seconds(30), [&] { server.resume(); });
            status = TableCommand::run({QStringLiteral("zorvaneprint-table"), csv,
                                        QStringLiteral("--printer"), QStringLiteral("held")});
            err = captured.text();
            stuck = watchdog.fired();
        }
        zp::test_seam::setCupsStepHook({});
        server.resume();
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        QVERIFY2(!stuck, "the stalled job was not abandoned within 30 s (the request timeout)");
        QCOMPARE(status, int(TableCommand::MayStillPrint));
        QVERIFY2(err.trimmed().endsWith(QLatin1String("may still print")), qPrintable(err));
    }
};

QTEST_MAIN(tst_TableCommand)
#include "tst_TableCommand.moc"
