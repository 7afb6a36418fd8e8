// What the window and the dialog ask of the window manager, read back from the X server the
// way a window manager reads it: run on a private X server (xvfb-run) with Qt's xcb platform.

#include "app/MainWindow.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/PrinterDialog.h"
#include "dialogs/PrinterDialogFactory.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace zp;

namespace {

// _MOTIF_WM_HINTS, as window managers read it.
constexpr unsigned long HintsFunctions = 1, HintsDecorations = 2;
constexpr unsigned long FunctionAll = 1, FunctionMinimize = 8, FunctionMaximize = 16, FunctionClose = 32;
// Here too the "all" bit reverses the meaning of the rest.
constexpr unsigned long DecorationAll = 1, DecorationMinimize = 32, DecorationMaximize = 64;

QString windowProperty(const QWidget& window, const char* name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QLatin1String(name)});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

} // namespace

class tst_windowFrames : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase() skips the whole class, so no row tries to read X properties on
    // another platform.
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (xvfb-run) and the xcb platform");
    }

    void closeBoxOnly_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("demo window") << "frmPrintGridDemo";
        QTest::newRow("printer dialog") << "frmSelectPrinter";
    }

    void closeBoxOnly() {
        QFETCH(QString, window);
        RecordingPrinterCatalog device;
        RecordingMessageBox messages;
        PrinterDialogFactory dialogs(device, messages);
        PrintCommand printing(device, messages, dialogs);
        std::unique_ptr<QWidget> shown;
        if (window == QLatin1String("frmPrintGridDemo"))
            shown = std::make_unique<MainWindow>(printing, device.screen(), messages);
        else
            shown = std::make_unique<PrinterDialog>(device, messages);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

        const QString hints = windowProperty(*shown, "_MOTIF_WM_HINTS");
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)")).match(hints);
        QVERIFY2(m.hasMatch(), qPrintable(hints));
        const unsigned long flags = m.captured(1).toULong(nullptr, 16);
        const unsigned long functions = m.captured(2).toULong(nullptr, 16);
        const unsigned long decorations = m.captured(3).toULong(nullptr, 16);
        QVERIFY2((flags & HintsFunctions) && (flags & HintsDecorations), qPrintable(hints));
        QVERIFY2(!(functions & (FunctionAll | FunctionMinimize | FunctionMaximize)), qPrintable(hints));
        QVERIFY2(functions & FunctionClose, qPrintable(hints));
        QVERIFY2(!(decorations & (DecorationAll | DecorationMinimize | DecorationMaximize)),
                 qPrintable(hints));

        // Qt always asks for the resize function as well; a fixed size is what takes it away.
        const QString sizes = windowProperty(*shown, "WM_NORMAL_HINTS");
        const QRegularExpressionMatch min =
            QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(sizes);
        const QRegularExpressionMatch max =
            QRegularExpression(QStringLiteral("maximum size: (\\d+) by (\\d+)")).match(sizes);
        QVERIFY2(min.hasMatch() && max.hasMatch(), qPrintable(sizes));
        QCOMPARE(min.captured(1) + 'x' + min.captured(2), max.captured(1) + 'x' + max.captured(2));
        QCOMPARE(min.captured(1).toInt(), shown->width());
    }
};

QTEST_MAIN(tst_windowFrames)
#include "tst_windowFrames.moc"
