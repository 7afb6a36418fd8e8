#include <QTest>

#include <algorithm>
#include <deque>

#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterDevice.h"
#include "report/modZorvanePrint.h"

using zp::RecordingPrinterDevice;

namespace {

// Dialogs that answer as the test says, and tell when they were made, shown and destroyed.
struct DialogScript {
    std::deque<bool> answers; // true: Print, false: Cancel or the close box
    int created = 0;
    int destroyed = 0;
    bool anyStartedRequested = false;
    bool anyNotShown = false;
    std::vector<std::size_t> logSizeAtDestruction;
};

class ScriptedDialog final : public zp::SelectPrinterDialog {
public:
    ScriptedDialog(DialogScript& script, RecordingPrinterDevice& device, bool answer)
        : script_(script)
        , device_(device)
        , answer_(answer) {}

    ~ScriptedDialog() override {
        ++script_.destroyed;
        script_.anyNotShown = script_.anyNotShown || !shown_;
        script_.logSizeAtDestruction.push_back(device_.log().size());
    }

    void showModal() override {
        shown_ = true;
        script_.anyStartedRequested = script_.anyStartedRequested || requested_;
        if (answer_) {
            device_.printer().setOrientation(zp::OrientationLandscape); // the dialog's own settings
            requested_ = true;
        }
    }

    bool pubPrintRequested() const override { return requested_; }

private:
    DialogScript& script_;
    RecordingPrinterDevice& device_;
    bool answer_;
    bool shown_ = false;
    bool requested_ = false;
};

class ScriptedDialogs final : public zp::SelectPrinterDialogFactory {
public:
    ScriptedDialogs(DialogScript& script, RecordingPrinterDevice& device)
        : script_(script)
        , device_(device) {}

    std::unique_ptr<zp::SelectPrinterDialog> create() override {
        ++script_.created;
        const bool answer = script_.answers.front();
        script_.answers.pop_front();
        return std::make_unique<ScriptedDialog>(script_, device_, answer);
    }

private:
    DialogScript& script_;
    RecordingPrinterDevice& device_;
};

} // namespace

class tst_PrintGrid : public QObject {
    Q_OBJECT

private slots:
    void printCommand_data() {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("reportFails");
        QTest::addColumn<QList<bool>>("results");
        QTest::newRow("cancel") << QList<bool>{false} << false << QList<bool>{false};
        QTest::newRow("print") << QList<bool>{true} << false << QList<bool>{true};
        QTest::newRow("print, the report fails: its False comes back") << QList<bool>{true} << true
                                                                       << QList<bool>{false};
        QTest::newRow("print, then cancel: a new dialog each time") << QList<bool>{true, false} << false
                                                                    << QList<bool>{true, false};
        QTest::newRow("cancel, then print") << QList<bool>{false, true} << false << QList<bool>{false, true};
    }

    void printCommand() {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, reportFails);
        QFETCH(QList<bool>, results);
        RecordingPrinterDevice device;
        zp::RecordingMessageBox messages;
        DialogScript script;
        script.answers.assign(answers.begin(), answers.end());
        ScriptedDialogs dialogs(script, device);
        zp::modZorvanePrint module(device, messages, dialogs);
        zp::MemoryGrid grid;
        grid.addColumn("A", "A", 50);
        grid.setRowCount(2);
        grid.setColumnVisible(1, !reportFails);

        for (int call = 0; call < answers.size(); ++call) {
            const std::size_t logBefore = device.log().size();
            const zp::PageMetrics metricsBefore = module.pageMetrics();
            device.setPaper({11906 + call, 16838, 600, 600, 0, 0}); // the paper differs every time
            QCOMPARE(module.printGrid(grid, "Title"), results[call]);
            QCOMPARE(script.created, call + 1);
            QCOMPARE(script.destroyed, call + 1);
            const auto& log = device.log();
            const std::vector<std::string> during(log.begin() + static_cast<std::ptrdiff_t>(logBefore), log.end());
            if (!answers[call]) {
                QVERIFY(during.empty()); // nothing printed
                QVERIFY(module.pageMetrics() == metricsBefore); // nothing recomputed
                continue;
            }
            // The dialog was gone before the report's first operation.
            const std::size_t destroyedAt = script.logSizeAtDestruction.back();
            QCOMPARE(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(logBefore),
                                              log.begin() + static_cast<std::ptrdiff_t>(destroyedAt)),
                     std::vector<std::string>{"Orientation 2"});
            QCOMPARE(log.at(destroyedAt), std::string("Pointer 11"));
            QCOMPARE(module.pageMetrics().contentWidth, 16838 - 1440); // landscape, this call's paper
            QCOMPARE(messages.messages().size(), std::size_t{reportFails ? 1u : 0u});
        }
        QVERIFY(!script.anyStartedRequested);
        QVERIFY(!script.anyNotShown);
    }
};

QTEST_GUILESS_MAIN(tst_PrintGrid)
#include "tst_PrintGrid.moc"
