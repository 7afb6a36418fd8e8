#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/ApplicationAssembly.h"
#include "dialogs/frmSelectPrinter.h"
#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/RecordingMessageBox.h"
#include "tests/support/PdfFile.h"

using namespace zp;

// The whole road of a print request, as a user takes it: the window, the Columns menu, the Print
// button, the real printer dialog, the PDF printer, and the file it writes.
class tst_PrintGridEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void printsExactlyTheVisibleColumnsAndEveryRow();
};

namespace {

// Waits for the printer dialog, picks the PDF printer in its list from the keyboard, as a user
// would, and presses its Print button.
void answerDialogWhenItOpens(QTimer& poll, QString& problem) {
    auto* dialog = qobject_cast<frmSelectPrinter*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
        return;
    poll.stop();
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("cboPrinters"));
    const int pdf = printers->findText(QString::fromLatin1(QtPrinterDevice::PdfPrinterName));
    if (pdf < 0) {
        problem = QStringLiteral("the PDF printer is not listed");
        dialog->reject();
        return;
    }
    printers->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < printers->count() && printers->currentIndex() != pdf; ++step)
        QTest::keyClick(printers, printers->currentIndex() < pdf ? Qt::Key_Down : Qt::Key_Up);
    if (printers->currentIndex() != pdf)
        problem = QStringLiteral("could not pick the PDF printer");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
}

} // namespace

void tst_PrintGridEndToEnd::printsExactlyTheVisibleColumnsAndEveryRow() {
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    RecordingMessageBox messages;
    ApplicationAssembly application(messages, documents.path());
    frmPrintGridDemo& window = application.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    window.findChild<QAction*>(QStringLiteral("mnuColPhone"))->trigger();
    window.findChild<QAction*>(QStringLiteral("mnuColEmail"))->trigger();

    QString problem;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] { answerDialogWhenItOpens(poll, problem); });
    poll.start(20);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(messages.messages().empty(), messages.messages().empty() ? "" : messages.messages().front().text.c_str());

    // Named after the report title.
    const QStringList files = QDir(documents.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(files, QStringList{QStringLiteral("Zorvane Print Demo.pdf")});
    const test::PdfFile pdf(documents.filePath(files.front()));
    const int pages = pdf.pageCount();
    QVERIFY2(pages >= 2, qPrintable(pdf.lastError()));

    // One line per row band, with the cells of the visible columns only, in display order.
    const QRegularExpression rowLine(
        QStringLiteral("^\\s*(\\d+)\\s*Name (\\d+)\\s+Phone Mobile (\\d+)\\s+Description (\\d+)\\s*$"));
    const QRegularExpression headerLine(QStringLiteral("^\\s*ID\\s*Name\\s+Phone Mobile\\s+Description\\s*$"));
    QStringList rows;
    int headers = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdf.text(page);
        QVERIFY2(!text.contains(QStringLiteral("Email")), qPrintable(QStringLiteral("page %1").arg(page)));
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (headerLine.match(line).hasMatch())
                ++headers;
            const auto match = rowLine.match(line);
            if (match.hasMatch())
                rows << match.captured(1) + QLatin1Char(' ') + match.captured(2) + QLatin1Char(' ') +
                            match.captured(3) + QLatin1Char(' ') + match.captured(4);
            else
                QVERIFY2(!line.contains(QStringLiteral("Name")) || headerLine.match(line).hasMatch(), qPrintable(line));
        }
    }
    QCOMPARE(headers, 1); // the header band is not repeated after a page break
    QStringList expected;
    for (int row = 1; row <= 120; ++row) {
        const QString number = QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
        expected << QStringLiteral("%1 %2 %2 %2").arg(row).arg(number);
    }
    QCOMPARE(rows, expected);
}

QTEST_MAIN(tst_PrintGridEndToEnd)
#include "tst_PrintGridEndToEnd.moc"
