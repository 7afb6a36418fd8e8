#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Runs the application itself, ZP_APP_BINARY, as a user would start it.
class tst_zorvaneprintMain : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayItSaysSoAndFails_data();
    void withoutADisplayItSaysSoAndFails();
};

void tst_zorvaneprintMain::withoutADisplayItSaysSoAndFails_data() {
    QTest::addColumn<QString>("emptyVariable"); // set, but to nothing
    QTest::newRow("nothing set") << QString();
    QTest::newRow("DISPLAY empty") << "DISPLAY";
    QTest::newRow("WAYLAND_DISPLAY empty") << "WAYLAND_DISPLAY";
}

void tst_zorvaneprintMain::withoutADisplayItSaysSoAndFails() {
    QFETCH(QString, emptyVariable);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!emptyVariable.isEmpty())
        environment.insert(emptyVariable, QString());

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(ZP_APP_BINARY), {});
    QVERIFY2(app.waitForFinished(30000), "the application did not end by itself");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY(app.exitCode() != 0);
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("no display")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("xvfb-run -a zorvaneprint")), qPrintable(errors));
    QVERIFY(app.readAllStandardOutput().isEmpty());
}

QTEST_APPLESS_MAIN(tst_zorvaneprintMain)
#include "tst_zorvaneprintMain.moc"
