// A limit on the address space (RLIMIT_AS) that one processor prints under is printed under on
// many: page threads start only while the address space left holds them, and memory that runs
// out anyway is a failure, never a crash. A limit on the threads (RLIMIT_NPROC) leaves the pages
// to the threads that start.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

constexpr int Rows = 30000; // some 700 pages: fifteen threads' worth

struct Run {
    int exitCode = -1;
    QString savedFile;
    qint64 peakKiB = 0;
    QString errors;
};

// The print on the given processors, under prlimit with the given limit (none when empty).
QString addressSpace(qint64 kib) {
    return QStringLiteral("--as=%1").arg(kib * 1024);
}

Run printLimited(int processors, const QString& limit, const QString& folder) {
    QStringList arguments{QString::number(processors), QString::number(Rows), folder};
    QString program = QStringLiteral(ZP_LIMITED_PRINT);
    if (!limit.isEmpty()) {
        arguments.prepend(program);
        arguments.prepend(limit);
        program = QStringLiteral("prlimit");
    }
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("did not end within a minute");
        return run;
    }
    run.exitCode =
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QStringList out = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n');
    run.savedFile = out.value(0);
    run.peakKiB = out.value(1).toLongLong();
    return run;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_AddressSpaceLimit final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP(
            "the address sanitizer reserves terabytes of shadow memory: no address space limit can hold it");
#endif
        if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
            QSKIP("prlimit (util-linux) is not installed");
    }

    // marginMiB: above what one processor was seen to map at its peak.
    void manyProcessorsPrintWhereOneDoes_data() {
        QTest::addColumn<int>("marginMiB");
        QTest::newRow("what one processor needs") << 8;
        QTest::newRow("room for a few threads") << 400;
    }
    void manyProcessorsPrintWhereOneDoes() {
        QFETCH(int, marginMiB);
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        const Run measured = printLimited(1, {}, documents.path());
        QVERIFY2(measured.exitCode == 0 && measured.peakKiB > 0, qPrintable(measured.errors));
        const qint64 limitKiB = measured.peakKiB + marginMiB * 1024;
        qInfo("one processor mapped %lld KiB at its peak; the limit: %lld KiB", measured.peakKiB, limitKiB);

        const Run one = printLimited(1, addressSpace(limitKiB), documents.path());
        QVERIFY2(one.exitCode == 0, qPrintable(QStringLiteral("one processor under %1 KiB: exit %2, %3")
                                                   .arg(limitKiB)
                                                   .arg(one.exitCode)
                                                   .arg(one.errors)));
        const Run many = printLimited(15, addressSpace(limitKiB), documents.path());
        QVERIFY2(many.exitCode == 0, qPrintable(QStringLiteral("15 processors under %1 KiB: exit %2, %3")
                                                    .arg(limitKiB)
                                                    .arg(many.exitCode)
                                                    .arg(many.errors)));
        QVERIFY(contents(many.savedFile) == contents(measured.savedFile));
        // The three files saved and nothing else: no partial file stays behind.
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // A process of this user's that may start two more (or no more) threads prints on fifteen
    // processors what one prints. Root ignores the limit: there the thread seam tests it
    // (tst_jobthreads, tst_ReportEndToEnd).
    void fewThreadsPrintWhatOneDoes() {
        if (::geteuid() == 0)
            QSKIP("root ignores RLIMIT_NPROC");
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        const Run one = printLimited(1, {}, documents.path());
        QVERIFY2(one.exitCode == 0, qPrintable(one.errors));
        const Run many = printLimited(15, QStringLiteral("--nproc=2"), documents.path());
        QVERIFY2(many.exitCode == 0,
                 qPrintable(QStringLiteral("exit %1, %2").arg(many.exitCode).arg(many.errors)));
        QVERIFY(contents(many.savedFile) == contents(one.savedFile));
    }
};

QTEST_GUILESS_MAIN(tst_AddressSpaceLimit)
#include "tst_AddressSpaceLimit.moc"
