#include "tests/report/ReportFixture.h"

#include <QTest>
#include <climits>

using zp::Failure;
using zp::PageMetrics;
using zp::RecordingPrinterCatalog;
using zp::test::ReportFixture;

namespace {

RecordingPrinterCatalog::Paper letter(std::int32_t dpi, std::int32_t offsetX, std::int32_t offsetY) {
    return {12240, 15840, dpi, dpi, offsetX, offsetY};
}

} // namespace

class tst_PageMetrics : public QObject {
    Q_OBJECT

private slots:
    void metricsOfThePaper_data() {
        QTest::addColumn<RecordingPrinterCatalog::Paper>("paper");
        QTest::addColumn<std::int16_t>("orientation");
        QTest::addColumn<QList<int>>("expected"); // physX, physY, left, top, right, bottom, width, height
        QTest::newRow("no offsets") << letter(600, 0, 0) << std::int16_t{1}
                                    << QList<int>{0, 0, 720, 360, 11520, 15696, 10800, 15336};
        QTest::newRow("offsets of 360 twips: top stops at 0 exactly")
            << letter(600, 150, 150) << std::int16_t{1}
            << QList<int>{360, 360, 360, 0, 11160, 15336, 10800, 15336};
        QTest::newRow("offset Y 400 twips: top floored, bottom still loses it all")
            << letter(720, 0, 200) << std::int16_t{1}
            << QList<int>{0, 400, 720, 0, 11520, 15296, 10800, 15296};
        QTest::newRow("offset X 800 twips: left floored")
            << letter(720, 400, 0) << std::int16_t{1}
            << QList<int>{800, 0, 0, 360, 10720, 15696, 10720, 15336};
        QTest::newRow("101 pixels at 600 dpi are 242.4 twips, so 242")
            << letter(600, 101, 101) << std::int16_t{1}
            << QList<int>{242, 242, 478, 118, 11278, 15454, 10800, 15336};
        QTest::newRow("960 dpi: 1.5 twips go to 2, 4.5 to 4")
            << letter(960, 1, 3) << std::int16_t{1} << QList<int>{2, 4, 718, 356, 11518, 15692, 10800, 15336};
        QTest::newRow("landscape: the paper and its offsets turn")
            << letter(600, 50, 25) << std::int16_t{2}
            << QList<int>{60, 120, 660, 240, 15060, 11976, 14400, 11736};
    }

    void metricsOfThePaper() {
        QFETCH(RecordingPrinterCatalog::Paper, paper);
        QFETCH(std::int16_t, orientation);
        QFETCH(QList<int>, expected);
        ReportFixture f;
        f.device.setPaper(paper);
        f.device.printer().setOrientation(orientation);
        const PageMetrics m = f.metrics();
        QCOMPARE((QList<int>{m.physOffsetX, m.physOffsetY, m.contentLeft, m.contentTop, m.contentRight,
                             m.contentBottom, m.contentWidth, m.contentHeight}),
                 expected);
        QCOMPARE((QList<int>{m.leftMargin, m.topMargin, m.rightMargin, m.bottomMargin}),
                 (QList<int>{720, 360, 720, 144}));
    }

    // A report asks for the page once, at its start, and lays out every page from that: the
    // header band spans the content of the paper as it is turned then.
    void eachReportTakesThePageAsItIs() {
        ReportFixture f;
        f.addColumns({10});
        QVERIFY(f.print());
        QCOMPARE(f.linesStartingWith("Geometry").size(), std::size_t{1});
        QCOMPARE(f.linesStartingWith("Fill").front(), std::string("Fill 720,0 11520,360 ButtonShadow"));
        f.device.printer().setOrientation(2);
        f.device.clearLog();
        QVERIFY(f.print());
        QCOMPARE(f.linesStartingWith("Fill").front(), std::string("Fill 720,0 15120,360 ButtonShadow"));
        QCOMPARE(f.linesStartingWith("Text \"Page 1\"").front(), std::string("Text \"Page 1\" @6900,11376"));
    }

    // A page that cannot be had, or whose content edge leaves 32 bits, fails the report before
    // anything is drawn.
    void failingPage_data() {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<int>("widthTwips");
        QTest::addColumn<QString>("message");
        QTest::newRow("the device fails") << "Geometry" << 11906 << "482  injected";
        QTest::newRow("right edge overflows") << "" << INT_MIN + 500 << "6  Overflow";
    }

    void failingPage() {
        QFETCH(QString, failOn);
        QFETCH(int, widthTwips);
        QFETCH(QString, message);
        ReportFixture f;
        f.addColumns({10});
        f.device.setPaper(RecordingPrinterCatalog::Paper{widthTwips, 16838, 600, 600, 101, 60});
        if (!failOn.isEmpty()) {
            f.device.failOn(failOn.toStdString(), Failure(482, "injected"));
        }
        QVERIFY(!f.print());
        QCOMPARE(f.messages.messages().size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f.messages.messages()[0].text), message);
        QVERIFY(f.linesStartingWith("Fill").empty());
        QVERIFY(f.linesStartingWith("Text \"").empty());
    }
};

QTEST_GUILESS_MAIN(tst_PageMetrics)
#include "tst_PageMetrics.moc"
