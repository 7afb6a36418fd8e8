#include <QTest>

#include "platform/core/ErrorNumbers.h"
#include "platform/testing/RecordingPrinterDevice.h"
#include "tests/support/FailureNumber.h"

using zp::Failure;
using zp::LineStyle;
using zp::RecordingPrinterDevice;
using zp::ScaleMode;
using zp::test::failureNumber;

class tst_RecordingPrinterDevice : public QObject {
    Q_OBJECT

private slots:
    // What a test compares is the log; it must read as the operations went.
    void logsEveryOperationOnOneLine() {
        RecordingPrinterDevice device;
        auto& p = device.printer();
        p.setScaleMode(ScaleMode::Twips);
        p.setFontSize(12);
        p.setFontBold(true);
        p.setCurrentX(10.5f);
        p.setCurrentY(-20);
        p.print("say \"hi\"\n");
        p.line(LineStyle::BoxFilled, 10, 20, 30, 40, zp::colour::ButtonShadow);
        p.line(LineStyle::BoxOutline, 1, 2, 3, 4, 1);
        p.textWidth("W");
        device.screen().setMousePointer(zp::MousePointer::Busy);
        p.endDoc();
        QCOMPARE(QString::fromStdString(device.logText()), QStringLiteral("ScaleMode 1\n"
                                                                           "FontSize 12\n"
                                                                           "Bold 1\n"
                                                                           "X 10.5\n"
                                                                           "Y -20\n"
                                                                           "Print \"say \\\"hi\\\"\\n\" @10.5,-20\n"
                                                                           "Line 38 10,20 30,40 #80000010\n"
                                                                           "Line 22 1,2 3,4 #1\n"
                                                                           "TextWidth \"W\"\n"
                                                                           "Pointer 11\n"
                                                                           "EndDoc"));
    }

    void printAndLineMoveTheCurrentPosition() {
        RecordingPrinterDevice device;
        device.setTextHeight("tall", 500);
        auto& p = device.printer();
        p.setCurrentX(70);
        p.setCurrentY(100);
        p.print("tall"); // X back to 0, Y down by the printed text's height
        p.print("x");    // 240 high at 10 points
        QCOMPARE(p.currentY(), 840.0f);
        p.line(LineStyle::BoxFilled, 1, 2, 33, 44, 0);
        p.print("after");
        QCOMPARE(QString::fromStdString(device.log().back()), QStringLiteral("Print \"after\" @33,44"));
        QCOMPARE(QString::fromStdString(device.log()[3]), QStringLiteral("Print \"x\" @0,600"));
    }

    // A narrow character is 10 units wide per point of size: three at size 10 give 300, two at
    // size 12 give 240. Bold adds 10 to each character at size 10, hence 330. Widths count what is
    // seen, not code points: an e with its combining accent is one character, and two wide
    // characters plus a narrow one make 2 + 2 + 1 = 5 units of 100.
    void fontModel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<float>("width");
        QTest::newRow("ascii") << "abc" << 10.0f << false << 300.0f;
        QTest::newRow("bold adds per character") << "abc" << 10.0f << true << 330.0f;
        QTest::newRow("scales with the size") << "ab" << 12.0f << false << 240.0f;
        QTest::newRow("combining mark joins its base") << QString::fromUtf8("e\u0301a") << 10.0f << false << 200.0f;
        QTest::newRow("wide characters count twice") << QString::fromUtf8("漢字a") << 10.0f << false << 500.0f;
        QTest::newRow("emoji with modifier is one wide character") << QString::fromUtf8("👍🏽") << 10.0f << false
                                                                   << 200.0f;
        QTest::newRow("empty") << "" << 10.0f << false << 0.0f;
        // By the rule, five characters at size 20 would take at least 1000; the fixed width
        // replaces the whole calculation, bold included.
        QTest::newRow("override wins in any font") << "exact" << 20.0f << true << 123.5f;
    }

    void fontModel() {
        QFETCH(QString, text);
        QFETCH(float, size);
        QFETCH(bool, bold);
        QFETCH(float, width);
        RecordingPrinterDevice device;
        device.setTextWidth("exact", 123.5f);
        auto& p = device.printer();
        p.setFontSize(size);
        p.setFontBold(bold);
        QCOMPARE(p.textWidth(text.toStdString()), width);
        QCOMPARE(p.textHeight(text.toStdString()), 24.0f * size);
    }

    void paperAndResolution_data() {
        QTest::addColumn<std::int16_t>("orientation");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("offsetX");
        QTest::addColumn<float>("twipsX");
        QTest::addColumn<float>("tppX");
        QTest::newRow("portrait") << std::int16_t{1} << 12240 << 15840 << 101 << 242.4f << 2.4f;
        QTest::newRow("landscape swaps everything") << std::int16_t{2} << 15840 << 12240 << 30 << 45.0f << 1.5f;
    }

    void paperAndResolution() {
        QFETCH(std::int16_t, orientation);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, offsetX);
        QFETCH(float, twipsX);
        QFETCH(float, tppX);
        RecordingPrinterDevice device;
        device.setPaper({12240, 15840, 600, 960, 101, 30});
        auto& p = device.printer();
        p.setOrientation(orientation);
        QCOMPARE(p.width(), width);
        QCOMPARE(p.height(), height);
        QCOMPARE(device.getDeviceCaps(p.hDC(), zp::PHYSICALOFFSETX), offsetX);
        QCOMPARE(p.scaleX(static_cast<float>(offsetX), ScaleMode::Pixels, ScaleMode::Twips), twipsX);
        QCOMPARE(p.twipsPerPixelX(), tppX);
        QCOMPARE(p.scaleY(4.8f, ScaleMode::Twips, ScaleMode::Twips), 4.8f);
    }

    void rejectedValues_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("number");
        QTest::newRow("orientation 3") << 0 << 380;
        QTest::newRow("orientation 0") << 1 << 380;
        QTest::newRow("copies 0") << 2 << 380;
        QTest::newRow("copies 10000") << 3 << 380;
        QTest::newRow("copies 9999") << 4 << 0;
        QTest::newRow("foreign device context") << 5 << 449;
        QTest::newRow("unknown capability") << 6 << 449;
        QTest::newRow("printer not installed") << 7 << 483;
        QTest::newRow("handle after a printer switch") << 8 << 449;
    }

    void rejectedValues() {
        QFETCH(int, which);
        QFETCH(int, number);
        RecordingPrinterDevice device;
        device.setInstalledPrinters({"A", "B"});
        auto& p = device.printer();
        const std::int32_t oldHandle = p.hDC();
        const std::int32_t got = failureNumber([&] {
            switch (which) {
            case 0: p.setOrientation(3); break;
            case 1: p.setOrientation(0); break;
            case 2: p.setCopies(0); break;
            case 3: p.setCopies(10000); break;
            case 4: p.setCopies(9999); break;
            case 5: device.getDeviceCaps(oldHandle + 1, zp::PHYSICALOFFSETX); break;
            case 6: device.getDeviceCaps(oldHandle, 114); break;
            case 7: device.setPrinter({"C"}); break;
            case 8:
                device.setPrinter({"B"});
                device.getDeviceCaps(oldHandle, zp::PHYSICALOFFSETY);
                break;
            }
        });
        QCOMPARE(got, number);
        QCOMPARE(device.orientation(), std::int16_t{1});
        QCOMPARE(device.copies(), static_cast<std::int16_t>(which == 4 ? 9999 : 1));
    }

    void switchingPrinterResetsItsSettings() {
        RecordingPrinterDevice device;
        device.setInstalledPrinters({"A", "B"});
        // Unlike setPrinter, this takes a name that is not among the installed printers, and it
        // does not add the name to the list.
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
        RecordingPrinterDevice device;
        auto& p = device.printer();
        p.endDoc(); // nothing open: nothing ended
        QCOMPARE(device.documentState(), RecordingPrinterDevice::DocumentState::None);
        p.print("a");
        p.newPage();
        QCOMPARE(device.documentState(), RecordingPrinterDevice::DocumentState::Open);
        QCOMPARE(device.pagesInDocument(), 2);
        p.abandonDoc();
        p.abandonDoc();
        QCOMPARE(device.documentState(), RecordingPrinterDevice::DocumentState::Abandoned);
        QCOMPARE(device.abandonedDocuments(), 1);
        p.line(LineStyle::BoxOutline, 0, 0, 1, 1, 1);
        QCOMPARE(device.pagesInDocument(), 1);
        p.endDoc();
        QCOMPARE(device.documentState(), RecordingPrinterDevice::DocumentState::Ended);
        QCOMPARE(device.endedDocuments(), 1);
    }

    // An injected failure hits exactly the operation asked for, once, and changes nothing.
    void failureInjection_data() {
        QTest::addColumn<bool>("byIndex");
        QTest::addColumn<QString>("expectedLog");
        QTest::newRow("third operation") << true << "X 1\nY 2\n!Print \"a\" @1,2\nPrint \"b\" @1,2\nPrint \"b\" @0,242";
        QTest::newRow("second Print") << false << "X 1\nY 2\nPrint \"a\" @1,2\n!Print \"b\" @0,244\nPrint \"b\" @0,244";
    }

    void failureInjection() {
        QFETCH(bool, byIndex);
        QFETCH(QString, expectedLog);
        RecordingPrinterDevice device;
        device.setTextHeight("a", 242);
        auto& p = device.printer();
        if (byIndex) {
            device.failAt(3, Failure(482, "refused"));
        } else {
            device.failOn("Print", Failure(482, "refused"), 2);
        }
        p.setCurrentX(1);
        p.setCurrentY(2);
        int failures = 0;
        for (const char* text : {"a", "b", "b"}) {
            failures += failureNumber([&] { p.print(text); }) == 482 ? 1 : 0;
        }
        QCOMPARE(failures, 1);
        QCOMPARE(QString::fromStdString(device.logText()), expectedLog);
        QCOMPARE(device.operationCount(), std::size_t{5});
    }
};

QTEST_GUILESS_MAIN(tst_RecordingPrinterDevice)
#include "tst_RecordingPrinterDevice.moc"
