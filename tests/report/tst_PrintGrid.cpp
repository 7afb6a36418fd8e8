#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingLog.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"

#include <QTest>
#include <algorithm>

using zp::RecordingPrinterCatalog;

using zp::test::ScriptedDialogs;

class tst_PrintGrid : public QObject {
    Q_OBJECT

private slots:
    void printCommand_data() {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("reportFails");
        QTest::addColumn<QList<bool>>("results");
        QTest::newRow("cancel") << QList<bool>{false} << false << QList<bool>{false};
        QTest::newRow("print") << QList<bool>{true} << false << QList<bool>{true};
        QTest::newRow("print, the report fails: its False comes back")
            << QList<bool>{true} << true << QList<bool>{false};
        QTest::newRow("print, then cancel: a new dialog each time")
            << QList<bool>{true, false} << false << QList<bool>{true, false};
        QTest::newRow("cancel, then print") << QList<bool>{false, true} << false << QList<bool>{false, true};
    }

    void printCommand() {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, reportFails);
        QFETCH(QList<bool>, results);
        RecordingPrinterCatalog device;
        zp::RecordingMessageBox messages;
        ScriptedDialogs dialogs;
        for (const bool print : answers)
            dialogs.answers.push_back(print ? ScriptedDialogs::Answer::Print
                                            : ScriptedDialogs::Answer::Cancel);
        dialogs.onPrint = [&] { device.printer().setOrientation(zp::OrientationLandscape); };
        std::vector<std::size_t> logSizeAtDestruction;
        dialogs.onDestroyed = [&] { logSizeAtDestruction.push_back(device.log().size()); };
        zp::PrintCommand module(device, messages, dialogs);
        zp::MemoryGrid grid;
        grid.addColumn("A", "A", 50);
        grid.setRowCount(2);
        grid.setColumnVisible(0, !reportFails);

        for (int call = 0; call < answers.size(); ++call) {
            const std::size_t logBefore = device.log().size();
            device.setPaper({11906 + call, 16838, 600, 600, 0, 0}); // the paper differs every time
            QCOMPARE(module.printGrid(grid, "Title"), results[call]);
            QCOMPARE(dialogs.created, call + 1);
            QCOMPARE(dialogs.destroyed, call + 1);
            const auto& log = device.log();
            const std::vector<std::string> during(log.begin() + static_cast<std::ptrdiff_t>(logBefore),
                                                  log.end());
            if (!answers[call]) {
                QVERIFY(during.empty()); // nothing printed, not even the page asked for
                continue;
            }
            // The dialog was gone before the report's first operation.
            const std::size_t destroyedAt = logSizeAtDestruction.back();
            QCOMPARE(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(logBefore),
                                              log.begin() + static_cast<std::ptrdiff_t>(destroyedAt)),
                     std::vector<std::string>{"Orientation 2"});
            QCOMPARE(log.at(destroyedAt), std::string("Pointer 11"));
            QCOMPARE(log.at(destroyedAt + 1), std::string("Geometry"));
            if (!reportFails) { // the header band spans this call's landscape paper
                const auto box = std::find_if(during.begin(), during.end(),
                                              [](const std::string& l) { return l.starts_with("Fill"); });
                QCOMPARE(zp::recording::boxLine(*box)->x2, 720.0 + 16838 - 1440);
            }
            QCOMPARE(messages.messages().size(), std::size_t{reportFails ? 1u : 0u});
        }
        QVERIFY(!dialogs.anyRequestedBeforeShown);
        QVERIFY(!dialogs.anyDestroyedUnshown);
    }
};

QTEST_GUILESS_MAIN(tst_PrintGrid)
#include "tst_PrintGrid.moc"
