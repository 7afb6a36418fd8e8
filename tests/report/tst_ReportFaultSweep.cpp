#include "tests/report/ReportFixture.h"

#include <QTest>
#include <algorithm>
#include <memory>
#include <set>

using zp::CellValue;
using zp::Failure;
using zp::RecordingPrinterCatalog;
using zp::test::Content;
using zp::test::ReportFixture;

namespace {

const std::string Title = "Sweep";

// Three pages: title, header band, five rows on page 1, five on page 2, two on page 3; right,
// left and centred cells, numbers, empty cells and texts that must be shortened.
std::unique_ptr<ReportFixture> threePageReport() {
    auto f = std::make_unique<ReportFixture>(Content{720, 360, 10800, 4320, 600});
    auto& g = f->grid;
    g.addColumn("ID", "ID", 45, zp::align::Right);
    g.addColumn("Name", "Name", 60);
    g.addColumn("Description", "Description", 92, zp::align::Center);
    g.columnByKey("ID").setAlign(zp::align::Right);
    g.columnByKey("Description").setAlign(zp::align::Center);
    g.setRowCount(12);
    for (std::int32_t r = 0; r < 12; ++r) {
        const std::int32_t n = r + 1; // the row's number in its texts
        g.setCellValue(r, 0, CellValue::integer(n));
        g.setCellValue(r, 1,
                       CellValue::text("Name " + std::to_string(n) + " with a surname too long to fit"));
        if (n % 3 != 0) {
            g.setCellValue(r, 2,
                           CellValue::text("Caf\xC3\xA9 ligne " + std::to_string(n) +
                                           " e\xCC\x81t\xC3\xA9 a description far wider than its cell"));
        }
    }
    return f;
}

// The log a clean run prints on a fresh device.
std::vector<std::string> cleanLog() {
    auto f = threePageReport();
    if (!f->print(Title)) {
        return {"clean run failed"};
    }
    return f->device.log();
}

// What follows a failure: the document is dropped, then the pointer goes back to normal; a
// failing pointer leaves no document to drop.
std::vector<std::string> cleanUpAfter(const std::string& failing) {
    if (failing.starts_with("Pointer"))
        return {"Pointer 0"};
    return {"Abandon", "Pointer 0"};
}

bool endsWith(const std::vector<std::string>& log, const std::vector<std::string>& tail) {
    return log.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), log.end() - std::ptrdiff_t(tail.size()));
}

} // namespace

class tst_ReportFaultSweep : public QObject {
    Q_OBJECT

private slots:
    void theReferenceReportHasThreePages() {
        auto f = threePageReport();
        QVERIFY(f->print(Title));
        QCOMPARE(f->device.pagesInDocument(), 3);
        QCOMPARE(f->linesStartingWith("Text \"Page ").size(), std::size_t{3});
        QVERIFY(!f->linesStartingWith("Text \"Name 1 with a").empty());
        QVERIFY(f->linesStartingWith("Text \"Name 1 with a surname too long to fit\"").empty());
    }

    // Make each device operation, then each grid member call of the report fail in turn, every
    // one of them: one message with that failure, False, the normal pointer, the document
    // dropped, and the next report on the same device prints as a clean run does.
    void everyFailureIsReportedOnceAndLeavesNothingBehind_data() {
        QTest::addColumn<bool>("inGrid");
        QTest::newRow("device operations") << false;
        QTest::newRow("grid members") << true;
    }

    void everyFailureIsReportedOnceAndLeavesNothingBehind() {
        QFETCH(bool, inGrid);
        const std::vector<std::string> clean = cleanLog();
        const std::size_t endDocAt =
            static_cast<std::size_t>(std::find(clean.begin(), clean.end(), "Finish") - clean.begin()) + 1;

        std::size_t steps = clean.size();
        if (inGrid) {
            auto probe = threePageReport();
            probe->grid.setCallLog(zp::MemoryGrid::CallLog::On);
            const std::size_t before = probe->grid.callCount();
            QVERIFY(probe->print(Title));
            steps = probe->grid.callCount() - before;
            std::set<std::string> members;
            for (const auto& call : probe->grid.calls()) {
                members.insert(call.substr(0, call.find(' ')));
            }
            // The report reads these and nothing else, and changes nothing.
            QCOMPARE(members, (std::set<std::string>{"cellAlign", "cellStyle", "cellValue", "columnCount",
                                                     "columnHeader", "columnHeaderAlign", "columnPosition",
                                                     "columnVisible", "columnWidth", "rowCount"}));
        }
        QVERIFY(steps > 80); // every cell read once, every column member once

        for (std::size_t i = 1; i <= steps; ++i) {
            const auto where = QByteArray("failing ") + (inGrid ? "grid call " : "device operation ") +
                               QByteArray::number(static_cast<qulonglong>(i)) +
                               (inGrid ? QByteArray() : QByteArray(": ") + clean[i - 1].c_str());
            auto f = threePageReport();
            const Failure injected(static_cast<std::int32_t>(1000 + i),
                                   "Injected failure " + std::to_string(i));
            if (inGrid) {
                f->grid.failAt(i, injected);
            } else {
                f->device.failAt(i, injected);
            }
            QVERIFY2(!f->print(Title), where);
            QVERIFY2(f->messages.messages().size() == 1, where);
            QVERIFY2(f->messages.messages()[0].text == injected.messageText(), where);
            QVERIFY2(f->messages.messages()[0].title == "ZorvanePrint", where);
            QVERIFY2(f->device.mousePointer() == zp::MousePointer::Default, where);
            const auto& log = f->device.log();
            const auto tail = zp::test::logFromFailure(log);
            std::vector<std::string> cleanUp = cleanUpAfter(inGrid ? std::string() : clean[i - 1]);
            if (inGrid) {
                QVERIFY2(tail.empty(), where);
                QVERIFY2(endsWith(log, cleanUp), where);
            } else {
                cleanUp.insert(cleanUp.begin(), "!" + clean[i - 1]);
                QVERIFY2(tail == cleanUp, where);
            }
            const auto state = f->device.documentState();
            if (!inGrid && i > endDocAt) {
                // Only the pointer reset comes after Finish: the document had been sent already.
                QVERIFY2(state == RecordingPrinterCatalog::DocumentState::Ended, where);
            } else {
                QVERIFY2(state != RecordingPrinterCatalog::DocumentState::Open &&
                             state != RecordingPrinterCatalog::DocumentState::Ended,
                         where);
            }
            const std::int32_t endedBefore = f->device.endedDocuments();

            f->device.clearLog();
            f->messages.clear();
            QVERIFY2(f->print(Title), where);
            QVERIFY2(f->messages.messages().empty(), where);
            QVERIFY2(f->device.log() == clean, where);
            // The document holds this report's three pages only, nothing of the failed one.
            QVERIFY2(f->device.pagesInDocument() == 3, where);
            QVERIFY2(f->device.endedDocuments() == endedBefore + 1, where);
        }
    }
};

QTEST_GUILESS_MAIN(tst_ReportFaultSweep)
#include "tst_ReportFaultSweep.moc"
