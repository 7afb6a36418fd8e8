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

Q_DECLARE_METATYPE(zp::PageMargins)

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

    // An application's page layout: where its margins are at least the report's own on every
    // side they are the content's, drawn from the printable area's corner (the layout's margins in
    // a QPrinter or QPdfWriter, none in full-page mode); narrower on any side they are taken for
    // the device's printable border, and the page is laid out as though it had none.
    void pageLayoutMargins_data() {
        QTest::addColumn<zp::PageMargins>("margins");
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<bool>("kept");
        const zp::PageMargins mm20{1134, 1134, 1134, 1134};
        QTest::newRow("20 mm on every side") << mm20 << false << true;
        QTest::newRow("20 mm, full page") << mm20 << true << true;
        QTest::newRow("the report's own exactly") << zp::PageMargins{720, 360, 720, 144} << false << true;
        QTest::newRow("uneven, each wider") << zp::PageMargins{2000, 400, 900, 3000} << false << true;
        QTest::newRow("left narrower") << zp::PageMargins{719, 1134, 1134, 1134} << false << false;
        QTest::newRow("top narrower") << zp::PageMargins{1134, 359, 1134, 1134} << false << false;
        QTest::newRow("right narrower") << zp::PageMargins{1134, 1134, 719, 1134} << false << false;
        QTest::newRow("bottom narrower") << zp::PageMargins{1134, 1134, 1134, 143} << false << false;
        QTest::newRow("Qt's default 10 points") << zp::PageMargins{200, 200, 200, 200} << false << false;
        QTest::newRow("none") << zp::PageMargins{} << true << false;
    }
    void pageLayoutMargins() {
        QFETCH(zp::PageMargins, margins);
        QFETCH(bool, fullPage);
        QFETCH(bool, kept);
        const float offsetX = fullPage ? 0.0f : float(margins.left);
        const float offsetY = fullPage ? 0.0f : float(margins.top);
        const zp::PageGeometry page{11906, 16838, offsetX, offsetY, 4.8f, 4.8f, margins};
        const PageMetrics m = zp::layout::pageMetrics(page);
        if (!kept) {
            QCOMPARE(m,
                     zp::layout::pageMetrics(zp::PageGeometry{11906, 16838, offsetX, offsetY, 4.8f, 4.8f}));
            QCOMPARE(m.margins, PageMetrics::Margins::Report);
            return;
        }
        QCOMPARE(m.margins, PageMetrics::Margins::PageLayout);
        const int x = int(offsetX), y = int(offsetY);
        QCOMPARE((QList<int>{m.leftMargin, m.topMargin, m.rightMargin, m.bottomMargin}),
                 (QList<int>{margins.left, margins.top, margins.right, margins.bottom}));
        QCOMPARE((QList<int>{m.contentLeft, m.contentTop, m.contentRight, m.contentBottom}),
                 (QList<int>{margins.left - x, margins.top - y, 11906 - margins.right - x,
                             16838 - margins.bottom - y}));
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
        // Subtracting the 720-twip right margin from a width only 500 above INT_MIN leaves the
        // 32-bit range.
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
