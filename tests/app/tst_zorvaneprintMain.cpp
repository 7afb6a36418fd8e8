#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Runs the application itself, ZP_APP_BINARY, as a user would start it.
class tst_zorvaneprintMain : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayItSaysSoAndFails_data();
    void withoutADisplayItSaysSoAndFails();
    void theSuggestedCommandWorksAsWritten_data();
    void theSuggestedCommandWorksAsWritten();
};

namespace {

// QT_QPA_PLATFORM goes too: an inherited value such as "offscreen" would let the program start
// without any display.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Empty if the program does not start or is still running after 30 seconds; the caller's search
// for the command then fails. A program still running is killed when the QProcess is destroyed.
QString standardErrorOf(const QString& program, const QProcessEnvironment& environment) {
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(program, {});
    if (!app.waitForFinished(30000))
        return {};
    return QString::fromLocal8Bit(app.readAllStandardError());
}

} // namespace

void tst_zorvaneprintMain::withoutADisplayItSaysSoAndFails_data() {
    QTest::addColumn<QString>("emptyVariable"); // set, but to nothing
    QTest::newRow("nothing set") << QString();
    QTest::newRow("DISPLAY empty") << "DISPLAY";
    QTest::newRow("WAYLAND_DISPLAY empty") << "WAYLAND_DISPLAY";
}

void tst_zorvaneprintMain::withoutADisplayItSaysSoAndFails() {
    QFETCH(QString, emptyVariable);
    QProcessEnvironment environment = withoutDisplay();
    // A variable that exists but is empty must be treated like a missing one.
    if (!emptyVariable.isEmpty())
        environment.insert(emptyVariable, QString());

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(ZP_APP_BINARY), {});
    QVERIFY2(app.waitForFinished(30000), "the application did not end by itself");
    // A crash or an abort also ends the process, but not as NormalExit.
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY(app.exitCode() != 0);
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("no display")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("xvfb-run -a ")), qPrintable(errors));
    QVERIFY(app.readAllStandardOutput().isEmpty());
}

void tst_zorvaneprintMain::theSuggestedCommandWorksAsWritten_data() {
    QTest::addColumn<QString>("folder"); // where the program is copied to; empty: where it was built
    QTest::newRow("build folder") << QString();
    QTest::newRow("blanks and quotes in the path") << QStringLiteral("my \"grid\" tool's bin");
}

void tst_zorvaneprintMain::theSuggestedCommandWorksAsWritten() {
    QFETCH(QString, folder);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString program = QFileInfo(QStringLiteral(ZP_APP_BINARY)).canonicalFilePath();
    if (!folder.isEmpty()) {
        QVERIFY(QDir(scratch.path()).mkpath(folder));
        const QString copy = QDir(scratch.filePath(folder)).filePath(QStringLiteral("zorvaneprint"));
        QVERIFY(QFile::copy(program, copy));
        program = copy;
    }
    const QString errors = standardErrorOf(program, withoutDisplay());
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^    (xvfb-run -a .+)$"), QRegularExpression::MultilineOption)
            .match(errors);
    QVERIFY2(line.hasMatch(), qPrintable(errors));

    // A stand-in for xvfb-run that says whether the shell handed it "-a" and this very program.
    const QString bin = scratch.filePath(QStringLiteral("stand-in"));
    QVERIFY(QDir().mkpath(bin));
    QFile standIn(QDir(bin).filePath(QStringLiteral("xvfb-run")));
    QVERIFY(standIn.open(QIODevice::WriteOnly));
    standIn.write("#!/bin/sh\n[ \"$#\" -eq 2 ] && [ \"$1\" = -a ] && [ \"$2\" = \"$ZP_EXPECTED\" ]\n");
    standIn.close();
    QVERIFY(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("PATH"),
                       bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("ZP_EXPECTED"), program);
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(QDir::rootPath());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line.captured(1)});
    QVERIFY(shell.waitForFinished(10000));
    QVERIFY2(shell.exitCode() == 0, qPrintable(line.captured(1)));
}

// No application object is created here, so the test itself runs without a display.
QTEST_APPLESS_MAIN(tst_zorvaneprintMain)
#include "tst_zorvaneprintMain.moc"
