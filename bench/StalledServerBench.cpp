// How long the user waits on a print server that takes connections but never answers (stopped
// with SIGSTOP): until the window is shown, until the printer dialog is open, until the failure
// of a print is shown, and the longest the window left an event unanswered meanwhile (a timer
// of 10 ms). Figures only, no targets: scripts/reliability.sh prints them.

#include "app/ApplicationAssembly.h"
#include "app/SampleGrid.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/PrinterDialog.h"
#include "dialogs/PrinterDialogFactory.h"
#include "platform/printserver/CupsTestSeam.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "tests/support/PrintServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zp;
using test_seam::CupsStep;

namespace {

// Times three waits against a print server that is suspended while the client is using it. The
// server is started and given its queue while it still answers, then paused before the application
// is built, so the first figure includes construction. One clock is restarted for each later
// measurement, and one message recorder is cleared each time, so a row shows only its own message.
// The print runs differ only in when the server is paused and resumed.
constexpr const char* Queue = "stalled";

void row(const char* what, qint64 ms, const std::string& message) {
    std::printf("  %-52s %7.2f s\n", what, double(ms) / 1000.0);
    if (!message.empty())
        std::printf("      message: %s\n", message.c_str());
}

// Gives an empty string when nothing was recorded, since back() needs an entry; row() then leaves
// out the message line.
std::string lastMessage(const RecordingMessageBox& messages) {
    return messages.messages().empty() ? std::string() : messages.messages().back().text;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    test::PrintServer server;
    QString whyNot;
    if (!server.start(&whyNot)) {
        std::fprintf(stderr, "the private print server did not start: %s\n", qPrintable(whyNot));
        return EXIT_FAILURE;
    }
    server.addPdfQueue(QLatin1String(Queue));
    server.setDefault(QLatin1String(Queue));
    QTemporaryDir docs;
    RecordingMessageBox messages;
    MemoryGrid grid;
    sample::fillSampleGrid(grid, 120, sample::CellTexts::Sample);

    std::printf("A print server that takes connections but never answers (SIGSTOP):\n");
    server.pause();
    QElapsedTimer clock;
    clock.start();
    ApplicationAssembly application(messages, docs.path());
    QtPrinterCatalog& device = application.catalog();
    application.window().show();
    if (!QTest::qWaitForWindowExposed(&application.window()))
        std::fprintf(stderr, "the window was not exposed\n");
    row("window shown (from start)", clock.elapsed(), {});

    {
        PrinterDialog dialog(device, messages);
        qint64 openedAfter = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (dialog.isVisible() && openedAfter < 0) {
                openedAfter = clock.elapsed();
                dialog.reject();
            }
        });
        poll.start(5);
        clock.restart();
        messages.clear();
        dialog.showModal();
        row("printer dialog open (first time)", openedAfter, lastMessage(messages));
    }

    server.resume();
    device.setPrinter({Queue});
    PrinterDialogFactory dialogs(device, messages);
    PrintCommand printing(device, messages, dialogs);
    device.setServerWait(&printing.serverWait()); // as the application wires it
    auto printFailure = [&](const char* what) {
        messages.clear();
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        ticker.start(10);
        clock.restart();
        printing.printReport(grid, "Stalled");
        longestGap = std::max(longestGap, sinceTick.elapsed());
        row(what, clock.elapsed(), lastMessage(messages));
        row("  longest the window did not answer", longestGap, {});
        server.resume();
    };
    server.pause();
    printFailure("print failure shown (stalled before printing)");

    test_seam::setCupsStepHook([&](CupsStep step, int) {
        if (step == CupsStep::FinishDocument)
            server.pause();
        else if (step == CupsStep::CancelJob)
            server.resume();
    });
    printFailure("print failure shown (stalled at the end of the job)");
    test_seam::setCupsStepHook([&](CupsStep step, int) {
        if (step == CupsStep::FinishDocument)
            server.pause();
    });
    printFailure("print failure shown (stalled, cancel unanswered)");
    test_seam::setCupsStepHook({});
    device.setServerWait(nullptr);
    return EXIT_SUCCESS;
}
