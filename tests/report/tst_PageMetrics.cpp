#include <QTest>

#include <array>
#include <climits>

#include "tests/report/ReportFixture.h"

using zp::Failure;
using zp::PageMetrics;
using zp::RecordingPrinterDevice;
using zp::test::ReportFixture;

namespace {

std::array<std::int32_t, 12> fields(const PageMetrics& m) {
    return {m.leftMargin,  m.topMargin,  m.rightMargin,  m.bottomMargin,  m.physOffsetX,  m.physOffsetY,
            m.contentLeft, m.contentTop, m.contentRight, m.contentBottom, m.contentWidth, m.contentHeight};
}

RecordingPrinterDevice::Paper letter(std::int32_t dpi, std::int32_t offsetX, std::int32_t offsetY) {
    return {12240, 15840, dpi, dpi, offsetX, offsetY};
}

} // namespace

class tst_PageMetrics : public QObject {
    Q_OBJECT

private slots:
    void metricsOfThePaper_data() {
        QTest::addColumn<RecordingPrinterDevice::Paper>("paper");
        QTest::addColumn<std::int16_t>("orientation");
        QTest::addColumn<QList<int>>("expected"); // physX, physY, left, top, right, bottom, width, height
        QTest::newRow("no offsets") << letter(600, 0, 0) << std::int16_t{1}
                                    << QList<int>{0, 0, 720, 360, 11520, 15696, 10800, 15336};
        QTest::newRow("offsets of 360 twips: top stops at 0 exactly")
            << letter(600, 150, 150) << std::int16_t{1} << QList<int>{360, 360, 360, 0, 11160, 15336, 10800, 15336};
        QTest::newRow("offset Y 400 twips: top floored, bottom still loses it all")
            << letter(720, 0, 200) << std::int16_t{1} << QList<int>{0, 400, 720, 0, 11520, 15296, 10800, 15296};
        QTest::newRow("offset X 800 twips: left floored")
            << letter(720, 400, 0) << std::int16_t{1} << QList<int>{800, 0, 0, 360, 10720, 15696, 10720, 15336};
        QTest::newRow("101 pixels at 600 dpi are 242.4 twips, so 242")
            << letter(600, 101, 101) << std::int16_t{1} << QList<int>{242, 242, 478, 118, 11278, 15454, 10800, 15336};
        QTest::newRow("960 dpi: 1.5 twips go to 2, 4.5 to 4")
            << letter(960, 1, 3) << std::int16_t{1} << QList<int>{2, 4, 718, 356, 11518, 15692, 10800, 15336};
        QTest::newRow("landscape: the paper and its offsets turn")
            << letter(600, 50, 25) << std::int16_t{2} << QList<int>{60, 120, 660, 240, 15060, 11976, 14400, 11736};
    }

    void metricsOfThePaper() {
        QFETCH(RecordingPrinterDevice::Paper, paper);
        QFETCH(std::int16_t, orientation);
        QFETCH(QList<int>, expected);
        ReportFixture f;
        f.device.setPaper(paper);
        f.device.printer().setOrientation(orientation);
        f.module.computePageMetrics();
        const PageMetrics& m = f.metrics();
        QCOMPARE((QList<int>{m.physOffsetX, m.physOffsetY, m.contentLeft, m.contentTop, m.contentRight,
                             m.contentBottom, m.contentWidth, m.contentHeight}),
                 expected);
        QCOMPARE((QList<int>{m.leftMargin, m.topMargin, m.rightMargin, m.bottomMargin}), (QList<int>{720, 360, 720, 144}));
    }

    // The order of the queries and their arguments, as the device sees them.
    void queriesTheDeviceInOrder() {
        ReportFixture f;
        f.device.setPaper(letter(600, 101, 7));
        f.module.computePageMetrics();
        QCOMPARE(QString::fromStdString(f.device.logText()), QStringLiteral("ScaleMode 1\n"
                                                                             "hDC\n"
                                                                             "GetDeviceCaps 112\n"
                                                                             "ScaleX 101 3 1\n"
                                                                             "hDC\n"
                                                                             "GetDeviceCaps 113\n"
                                                                             "ScaleY 7 3 1\n"
                                                                             "Width\n"
                                                                             "Height\n"
                                                                             "TppX\n"
                                                                             "TppY"));
    }

    // Every report starts from fresh metrics of the printer as it is then.
    void eachReportRecomputes() {
        ReportFixture f;
        f.addColumns({10});
        QVERIFY((fields(f.metrics()) == std::array<std::int32_t, 12>{}));
        QVERIFY(f.print());
        QCOMPARE(f.metrics().contentWidth, 10800);
        f.device.printer().setOrientation(2);
        QVERIFY(f.print());
        QCOMPARE(f.metrics().contentWidth, 14400);
        QCOMPARE(f.metrics().contentHeight, 11736);
    }

    // The metrics are worked out whole or not at all: a failure on the way leaves those of the
    // previous report; the report shows the failure and prints nothing.
    void failurePartWay_data() {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<int>("widthTwips");
        QTest::addColumn<QString>("message");
        QTest::newRow("scale mode") << "ScaleMode" << 11906 << "482  injected";
        QTest::newRow("device context") << "hDC" << 11906 << "482  injected";
        QTest::newRow("vertical offset") << "ScaleY" << 11906 << "482  injected";
        QTest::newRow("paper width") << "Width" << 11906 << "482  injected";
        QTest::newRow("paper height") << "Height" << 11906 << "482  injected";
        QTest::newRow("right edge overflows") << "" << INT_MIN + 500 << "6  Overflow";
    }

    void failurePartWay() {
        QFETCH(QString, failOn);
        QFETCH(int, widthTwips);
        QFETCH(QString, message);
        const RecordingPrinterDevice::Paper second{widthTwips, 16838, 600, 600, 101, 60};

        ReportFixture f;
        f.addColumns({10});
        QVERIFY(f.print());
        const auto before = fields(f.metrics());
        f.device.setPaper(second);
        if (!failOn.isEmpty()) {
            f.device.failOn(failOn.toStdString(), Failure(482, "injected"));
        }
        f.device.clearLog();
        QVERIFY(!f.print());
        QVERIFY(fields(f.metrics()) == before);
        QCOMPARE(f.messages.messages().size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f.messages.messages()[0].text), message);
        QVERIFY(f.linesStartingWith("Line").empty());
        QVERIFY(f.linesStartingWith("Print").empty());
    }
};

QTEST_GUILESS_MAIN(tst_PageMetrics)
#include "tst_PageMetrics.moc"
