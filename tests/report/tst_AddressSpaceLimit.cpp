// A limit on the address space (RLIMIT_AS) that one processor prints under is printed under on
// many: page threads start only while the address space left holds them, and memory that runs
// out anyway is a failure, never a crash.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Rows = 30000; // some 700 pages: fifteen threads' worth

struct Run {
    int exitCode = -1;
    QString savedFile;
    qint64 peakKiB = 0;
    QString errors;
};

// The print on the given processors, under prlimit --as when limitKiB is not 0.
Run printLimited(int processors, qint64 limitKiB, const QString& folder) {
    QStringList arguments{QString::number(processors), QString::number(Rows), folder};
    QString program = QStringLiteral(ZP_LIMITED_PRINT);
    if (limitKiB > 0) {
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--as=%1").arg(limitKiB * 1024));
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
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode();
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
        QSKIP("the address sanitizer reserves terabytes of shadow memory: no address space limit can hold it");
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
        const Run measured = printLimited(1, 0, documents.path());
        QVERIFY2(measured.exitCode == 0 && measured.peakKiB > 0, qPrintable(measured.errors));
        const qint64 limitKiB = measured.peakKiB + marginMiB * 1024;
        qInfo("one processor mapped %lld KiB at its peak; the limit: %lld KiB", measured.peakKiB, limitKiB);

        const Run one = printLimited(1, limitKiB, documents.path());
        QVERIFY2(one.exitCode == 0, qPrintable(QStringLiteral("one processor under %1 KiB: exit %2, %3")
                                                   .arg(limitKiB).arg(one.exitCode).arg(one.errors)));
        const Run many = printLimited(15, limitKiB, documents.path());
        QVERIFY2(many.exitCode == 0, qPrintable(QStringLiteral("15 processors under %1 KiB: exit %2, %3")
                                                    .arg(limitKiB).arg(many.exitCode).arg(many.errors)));
        QVERIFY(contents(many.savedFile) == contents(measured.savedFile));
        // The three files saved and nothing else: no partial file stays behind.
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_AddressSpaceLimit)
#include "tst_AddressSpaceLimit.moc"
