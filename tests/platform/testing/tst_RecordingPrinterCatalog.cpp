#include "platform/core/ErrorNumbers.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "tests/support/FailureNumber.h"

#include <QTest>

using zp::Failure;
using zp::PageRecord;
using zp::RecordingPrinterCatalog;
using zp::TextFont;
using zp::test::failureNumber;

namespace {

PageRecord textAt(float x, float y, const std::string& text, const TextFont& font = {}) {
    PageRecord page;
    page.text(x, y, text, font);
    return page;
}

} // namespace

class tst_RecordingPrinterCatalog : public QObject {
    Q_OBJECT

private slots:
    // What a test compares is the log; it must read as the operations went.
    void logsEveryOperationOnOneLine() {
        RecordingPrinterCatalog device;
        auto& p = device.printer();
        PageRecord page = textAt(10.5f, -20, "say \"hi\"\n", TextFont{12.0f, true, false});
        page.fill({10, 20, 30, 40}, zp::colour::ButtonShadow);
        page.outline({1, 2, 3, 4}, zp::colour::rgb(1, 0, 0));
        p.render(page);
        p.textWidth("W", {});
        p.textHeight("W", TextFont{10.0f, false, true});
        (void)p.pageGeometry();
        device.screen().setMousePointer(zp::MousePointer::Busy);
        p.finish();
        QCOMPARE(QString::fromStdString(device.logText()),
                 QStringLiteral("Text \"say \\\"hi\\\"\\n\" @10.5,-20 12 bold\n"
                                "Fill 10,20 30,40 ButtonShadow\n"
                                "Outline 1,2 3,4 #010000\n"
                                "TextWidth \"W\"\n"
                                "TextHeight \"W\" underline\n"
                                "Geometry\n"
                                "Pointer 11\n"
                                "Finish"));
    }

    void fontModel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<float>("width");
        QTest::newRow("ascii") << "abc" << 10.0f << false << 300.0f;
        QTest::newRow("bold adds per character") << "abc" << 10.0f << true << 330.0f;
        QTest::newRow("scales with the size") << "ab" << 12.0f << false << 240.0f;
        QTest::newRow("combining mark joins its base")
            << QString::fromUtf8("e\u0301a") << 10.0f << false << 200.0f;
        QTest::newRow("wide characters count twice")
            << QString::fromUtf8("漢字a") << 10.0f << false << 500.0f;
        QTest::newRow("emoji with modifier is one wide character")
            << QString::fromUtf8("👍🏽") << 10.0f << false << 200.0f;
        QTest::newRow("empty") << "" << 10.0f << false << 0.0f;
        QTest::newRow("override wins in any font") << "exact" << 20.0f << true << 123.5f;
    }

    void fontModel() {
        QFETCH(QString, text);
        QFETCH(float, size);
        QFETCH(bool, bold);
        QFETCH(float, width);
        RecordingPrinterCatalog device;
        device.setTextWidth("exact", 123.5f);
        auto& p = device.printer();
        const TextFont font{size, bold, false};
        QCOMPARE(p.textWidth(text.toStdString(), font), width);
        QCOMPARE(p.textHeight(text.toStdString(), font), 24.0f * size);
    }

    void paperAndResolution_data() {
        QTest::addColumn<std::int16_t>("orientation");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<float>("offsetX");
        QTest::addColumn<float>("pixelX");
        QTest::newRow("portrait: 101 pixels at 600 dpi")
            << std::int16_t{1} << 12240 << 15840 << 242.4f << 2.4f;
        QTest::newRow("landscape swaps everything: 30 pixels at 960 dpi")
            << std::int16_t{2} << 15840 << 12240 << 45.0f << 1.5f;
    }

    void paperAndResolution() {
        QFETCH(std::int16_t, orientation);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(float, offsetX);
        QFETCH(float, pixelX);
        RecordingPrinterCatalog device;
        device.setPaper({12240, 15840, 600, 960, 101, 30});
        auto& p = device.printer();
        p.setOrientation(orientation);
        const zp::PageGeometry g = p.pageGeometry();
        QCOMPARE(g.paperWidth, width);
        QCOMPARE(g.paperHeight, height);
        QCOMPARE(g.offsetX, offsetX);
        QCOMPARE(g.pixelX, pixelX);
    }

    void rejectedValues_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("number");
        QTest::newRow("orientation 3") << 0 << 380;
        QTest::newRow("orientation 0") << 1 << 380;
        QTest::newRow("copies 0") << 2 << 380;
        QTest::newRow("copies 10000") << 3 << 380;
        QTest::newRow("copies 9999") << 4 << 0;
        QTest::newRow("font size 0") << 5 << 380;
        QTest::newRow("printer not installed") << 7 << 483;
    }

    void rejectedValues() {
        QFETCH(int, which);
        QFETCH(int, number);
        RecordingPrinterCatalog device;
        device.setInstalledPrinters({"A", "B"});
        auto& p = device.printer();
        const std::int32_t got = failureNumber([&] {
            switch (which) {
            case 0:
                p.setOrientation(3);
                break;
            case 1:
                p.setOrientation(0);
                break;
            case 2:
                p.setCopies(0);
                break;
            case 3:
                p.setCopies(10000);
                break;
            case 4:
                p.setCopies(9999);
                break;
            case 5:
                p.render(textAt(0, 0, "x", TextFont{0.0f, false, false}));
                break;
            case 7:
                device.setPrinter({"C"});
                break;
            }
        });
        QCOMPARE(got, number);
        QCOMPARE(device.orientation(), std::int16_t{1});
        QCOMPARE(device.copies(), static_cast<std::int16_t>(which == 4 ? 9999 : 1));
    }

    void switchingPrinterResetsItsSettings() {
        RecordingPrinterCatalog device;
        device.setInstalledPrinters({"A", "B"});
        device.setCurrentPrinterName("Unlisted");
        QCOMPARE(device.printer().deviceName(), std::string("Unlisted"));
        device.printer().setOrientation(2);
        device.printer().setCopies(3);
        device.setPrinter({"B"});
        QCOMPARE(device.currentPrinterName(), std::string("B"));
        QCOMPARE(device.orientation(), std::int16_t{1});
        QCOMPARE(device.copies(), std::int16_t{1});
        QCOMPARE(device.printers(), (std::vector<zp::PrinterInfo>{{"A"}, {"B"}}));
    }

    void documentLifecycle() {
        RecordingPrinterCatalog device;
        auto& p = device.printer();
        p.finish(); // nothing open: nothing ended
        QCOMPARE(device.documentState(), RecordingPrinterCatalog::DocumentState::None);
        p.render(textAt(0, 0, "a"));
        p.render(textAt(0, 0, "b"));
        QCOMPARE(device.documentState(), RecordingPrinterCatalog::DocumentState::Open);
        QCOMPARE(device.pagesInDocument(), 2);
        p.abandon();
        p.abandon();
        QCOMPARE(device.documentState(), RecordingPrinterCatalog::DocumentState::Abandoned);
        QCOMPARE(device.abandonedDocuments(), 1);
        PageRecord outline;
        outline.outline({0, 0, 1, 1}, zp::colour::rgb(1, 0, 0));
        p.render(outline);
        QCOMPARE(device.pagesInDocument(), 1);
        p.finish();
        QCOMPARE(device.documentState(), RecordingPrinterCatalog::DocumentState::Ended);
        QCOMPARE(device.endedDocuments(), 1);
    }

    // An injected failure hits exactly the operation asked for, once, and changes nothing: the
    // rest of the failed page is not logged.
    void failureInjection_data() {
        QTest::addColumn<bool>("byIndex");
        QTest::addColumn<QString>("expectedLog");
        const QString log = "Text \"a\" @1,2\n!Text \"b\" @1,2\nNewPage\nText \"b\" @1,2";
        QTest::newRow("second operation") << true << log;
        QTest::newRow("second Text") << false << log;
    }

    void failureInjection() {
        QFETCH(bool, byIndex);
        QFETCH(QString, expectedLog);
        RecordingPrinterCatalog device;
        auto& p = device.printer();
        if (byIndex) {
            device.failAt(2, Failure(482, "refused"));
        } else {
            device.failOn("Text", Failure(482, "refused"), 2);
        }
        PageRecord first = textAt(1, 2, "a");
        first.text(1, 2, "b", {});
        first.text(1, 2, "c", {});
        int failures = 0;
        for (const PageRecord& page : {first, textAt(1, 2, "b")}) {
            failures += failureNumber([&] { p.render(page); }) == 482 ? 1 : 0;
        }
        QCOMPARE(failures, 1);
        QCOMPARE(QString::fromStdString(device.logText()), expectedLog);
        QCOMPARE(device.operationCount(), std::size_t{4});
        QCOMPARE(device.pagesInDocument(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_RecordingPrinterCatalog)
#include "tst_RecordingPrinterCatalog.moc"
