// The window while the print server stalls (stopped with SIGSTOP part-way through the job's
// submission): it goes on answering its user, with the busy pointer showing, until the server's
// answer or its timeout; closing it meanwhile asks whether to wait for the report or cancel it.

#include "app/ApplicationAssembly.h"
#include "app/SampleGrid.h"
#include "dialogs/PrinterDialog.h"
#include "dialogs/PrinterDialogFactory.h"
#include "platform/printserver/CupsTestSeam.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "tests/support/PrintServer.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using namespace zp;
using test_seam::CupsStep;

namespace {

const QString Queue = QStringLiteral("office");

struct HookReset {
    ~HookReset() { test_seam::setCupsStepHook({}); }
};

// Presses Print in the printer dialog once it is open (the current printer, the queue, stays).
void printWhenTheDialogOpens(QTimer& poll) {
    auto* dialog = qobject_cast<PrinterDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
        return;
    poll.stop();
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
}

// What the window did while the server was stopped, seen by a timer of the test's.
struct WhileStalled {
    std::atomic<bool> stalled{false}; // set on the submission's thread
    int ticks = 0;
    qint64 longestGapMs = 0;
    bool busyPointer = true;
    QElapsedTimer sinceTick;
};

// The application printing to the queue, its window shown.
struct Application {
    Application()
        : assembly(messages, documents.path()) {
        assembly.catalog().setPrinter({Queue.toStdString()});
    }
    bool start() {
        window().show();
        return documents.isValid() && QTest::qWaitForWindowActive(&window());
    }
    MainWindow& window() { return assembly.window(); }

    // Print in the window, then Print in the printer dialog; returns once the window's print
    // command is done. Should that take more than 30 s, the server is let go on (false).
    bool print(test::PrintServer& server) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] { server.resume(); });
        watchdog.start(30000);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] { printWhenTheDialogOpens(poll); });
        poll.start(20);
        QTest::mouseClick(window().findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        return watchdog.isActive();
    }

    QTemporaryDir documents;
    RecordingMessageBox messages;
    ApplicationAssembly assembly;
};

std::string firstText(const std::vector<RecordingMessageBox::Message>& messages) {
    return messages.empty() ? std::string() : messages.front().text;
}

} // namespace

class tst_windowPrintServer : public QObject {
    Q_OBJECT

    test::PrintServer server_;
    QString output_;

private slots:
    void initTestCase() {
        ZP_START_PRINT_SERVER(server_);
        output_ = server_.addPdfQueue(Queue);
    }
    void init() {
        server_.resume();
        server_.enable(Queue);
        server_.clearOutput(output_);
    }

    // Stopped at the end of the job: timers fire, keys reach the title box and the pointer is
    // busy all the while; the failure comes when the request times out, and the job is
    // cancelled once the server answers again.
    void windowAnswersWhileTheServerStalls() {
        HookReset reset;
        Application application;
        QVERIFY(application.start());
        MainWindow& window = application.window();
        const RecordingMessageBox& messages = application.messages;
        auto* title = window.findChild<QLineEdit*>(QStringLiteral("txtReportTitle"));

        WhileStalled seen;
        test_seam::setCupsStepHook([&](CupsStep step, int) {
            if (step == CupsStep::FinishDocument) {
                server_.pause();
                seen.stalled = true;
            } else if (step == CupsStep::CancelJob) {
                server_.resume();
                seen.stalled = false;
            }
        });
        bool typed = false;
        QStringList opened;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (!seen.stalled)
                return;
            if (seen.ticks++ > 0)
                seen.longestGapMs = std::max(seen.longestGapMs, seen.sinceTick.elapsed());
            seen.sinceTick.start();
            const QCursor* pointer = QGuiApplication::overrideCursor();
            seen.busyPointer = seen.busyPointer && pointer && pointer->shape() == Qt::WaitCursor;
            if (seen.ticks == 10) {
                QTest::keyClick(title, Qt::Key_End);
                QTest::keyClicks(title, QStringLiteral(" typed"));
                typed = true;
                // Another print, the preview and a column change wait for this report to end:
                // nothing opens (what would is closed and noted) and the column stays.
                QTimer::singleShot(100, this, [&] {
                    if (QWidget* modal = QApplication::activeModalWidget()) {
                        opened << QString::fromLatin1(modal->metaObject()->className());
                        modal->close();
                    }
                });
                for (const char* action : {"mnuFilePrint", "mnuFilePrintPreview", "mnuColID"})
                    window.findChild<QAction*>(QLatin1String(action))->trigger();
            }
        });
        ticker.start(20);
        QVERIFY2(application.print(server_), "the print did not end within 30 s");

        QVERIFY2(seen.ticks >= 50,
                 qPrintable(QStringLiteral("%1 timer ticks while the server was stopped").arg(seen.ticks)));
        QVERIFY2(seen.longestGapMs < 1000,
                 qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(seen.longestGapMs)));
        QVERIFY(seen.busyPointer);
        QVERIFY(typed);
        QCOMPARE(title->text(), QStringLiteral("Zorvane Print Demo typed"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QLatin1Char(','))));
        QVERIFY(window.findChild<QAction*>(QStringLiteral("mnuColID"))->isChecked());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(messages.messages().size(), std::size_t(1));
        const std::string& text = messages.messages().front().text;
        QVERIFY2(text.rfind("482  ", 0) == 0 &&
                     text.find("was cancelled and will not print") != std::string::npos,
                 text.c_str());
        QCOMPARE(server_.activeJobs(Queue), 0);
        QVERIFY(window.isVisible());
    }

    // Cancelled while the queue is checked, before anything is drawn: the command ends with
    // nothing printed and nothing to tell, once the server's request is back.
    void cancelWhileTheQueueIsChecked() {
        Application application;
        QVERIFY(application.start());
        QtPrinterCatalog& device = application.assembly.catalog();
        PrinterDialogFactory dialogs(device, application.messages);
        PrintCommand printing(device, application.messages, dialogs);
        device.setServerWait(&printing.serverWait());
        MemoryGrid grid;
        sample::fillSampleGrid(grid, 120, sample::CellTexts::Sample);
        server_.pause();
        bool wasPrinting = false;
        bool printedAgain = true;
        QTimer::singleShot(200, this, [&] {
            wasPrinting = printing.printing();
            // No second report, and no printer dialog for one, while this one is under way.
            printedAgain = printing.printGrid(grid, "Again") || printing.printReport(grid, "Again");
            printing.cancel();
        });
        const bool printed = printing.printReport(grid, "Cancelled");
        device.setServerWait(nullptr);
        server_.resume();
        QVERIFY(!printed);
        QVERIFY(wasPrinting);
        QVERIFY(!printedAgain);
        QVERIFY(!printing.printing());
        QVERIFY2(application.messages.messages().empty(), firstText(application.messages.messages()).c_str());
        QCOMPARE(server_.activeJobs(Queue), 0);
    }

    // Closing the window while the job is sent: the user is asked, the window stays until the
    // report is done, then closes; waiting prints the report, cancelling cancels its job.
    void closeWhileTheReportIsSent_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("wait") << false;
        QTest::newRow("cancel") << true;
    }
    void closeWhileTheReportIsSent() {
        QFETCH(bool, cancel);
        HookReset reset;
        if (cancel)
            server_.disable(Queue); // the job stays in the queue until it is cancelled
        Application application;
        QVERIFY(application.start());
        MainWindow& window = application.window();
        RecordingMessageBox& messages = application.messages;
        messages.setAnswer(cancel ? MessageBox::Answer::Second : MessageBox::Answer::First);

        std::atomic<bool> stalled{false};
        test_seam::setCupsStepHook([&](CupsStep step, int) {
            if (step == CupsStep::FinishDocument) {
                server_.pause();
                stalled = true;
            }
        });
        bool visibleWhileAsked = false;
        // The user answers once the server goes on again.
        messages.setWhileAsked([&] {
            visibleWhileAsked = window.isVisible();
            server_.resume();
        });
        bool closed = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (stalled && !closed) {
                closed = true;
                window.close();
            }
        });
        ticker.start(20);
        QVERIFY2(application.print(server_), "the print did not end within 30 s");

        QVERIFY(closed);
        QCOMPARE(messages.questions().size(), std::size_t(1));
        QVERIFY2(messages.questions().front().text.find("[&Wait|&Cancel Printing]") != std::string::npos,
                 messages.questions().front().text.c_str());
        QVERIFY(visibleWhileAsked);
        QVERIFY(!window.isVisible());
        QVERIFY2(messages.messages().empty(), firstText(messages.messages()).c_str());
        if (cancel) {
            QCOMPARE(server_.activeJobs(Queue), 0);
            QVERIFY(!QFile::exists(output_));
        } else {
            QVERIFY(server_.waitForOutput(Queue, output_));
        }
    }
};

QTEST_MAIN(tst_windowPrintServer)
#include "tst_windowPrintServer.moc"
