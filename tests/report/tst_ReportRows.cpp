#include "tests/report/ReportFixture.h"

#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

using zp::CellValue;
using zp::Failure;
using zp::RecordingPrinterCatalog;
using zp::test::Content;
using zp::test::ReportFixture;

namespace {

using Setup = std::function<void(ReportFixture&)>;

QString joined(const QList<int>& values) {
    QStringList list;
    for (const int v : values) {
        list << QString::number(v);
    }
    return list.join(',');
}

} // namespace

class tst_ReportRows : public QObject {
    Q_OBJECT

private slots:
    // contentHeight 900 and rowHeight 60 (TextHeight("W") 40): the limit is 720, the footer's
    // top at 840. With the title the header band starts at 140 (40 + 20 + 2 * 40). A content
    // top above 0 moves the title and with it the header band, but the limit and the footer go
    // by contentHeight, not by contentBottom (which is then larger).
    void pagination_data() {
        QTest::addColumn<int>("contentTop");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("rowsPerPage");
        QTest::addColumn<QString>("firstBandTops");
        QTest::addColumn<int>("lastBottomOnPage1");
        QTest::newRow("no title: 11 rows on page 1, 12 on later pages, three pages for 32")
            << 0 << 900 << false << 32 << "11,12,9"
            << "60,0,0" << 720;
        QTest::newRow("title: later rows start where the header band stood")
            << 0 << 900 << true << 32 << "9,10,10,3"
            << "200,140,140,140" << 740;
        QTest::newRow("no rows: one page with the header and Page 1") << 0 << 900 << false << 0 << "0"
                                                                      << "" << 0;
        QTest::newRow("page 1 full") << 0 << 900 << false << 11 << "11"
                                     << "60" << 720;
        QTest::newRow("one row more breaks") << 0 << 900 << false << 12 << "11,1"
                                             << "60,0" << 720;
        QTest::newRow("band reaches the limit at once: a page per row") << 0 << 240 << false << 3 << "0,1,1,1"
                                                                        << ",0,0,0" << 0;
        QTest::newRow("content top 100, no title: the same pages") << 100 << 900 << false << 32 << "11,12,9"
                                                                   << "60,0,0" << 720;
        QTest::newRow("content top 100, title: the bands start 100 lower, the limit stays")
            << 100 << 900 << true << 32 << "7,8,8,8,1"
            << "300,240,240,240,240" << 720;
    }

    void pagination() {
        QFETCH(int, contentTop);
        QFETCH(int, contentHeight);
        QFETCH(bool, withTitle);
        QFETCH(int, rows);
        QFETCH(QString, rowsPerPage);
        QFETCH(QString, firstBandTops);
        QFETCH(int, lastBottomOnPage1);
        ReportFixture f(Content{100, contentTop, 900, contentHeight});
        // This height answers for W at 12 points as well as in the base font, so the title's
        // offset and the row height both come from 40.
        f.device.setTextHeight("W", 40);
        f.device.setTextHeight("T", 20);
        f.addColumns({50});
        f.grid.setRowCount(rows);
        QVERIFY(f.print(withTitle ? "T" : ""));

        const auto pages = zp::test::pagesOf(f.device.log());
        QList<int> counts;
        QStringList tops;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const auto& page = pages[i];
            counts << static_cast<int>(page.rowBoxes.size());
            tops << (page.rowBoxes.empty() ? QString() : QString::number(page.rowBoxes.front().y1));
            // Exactly one footer per page, its number, its top one row above contentHeight.
            const auto& footer = page.printed.back();
            QCOMPARE(footer.text, "Page " + std::to_string(i + 1));
            QCOMPARE(footer.y, double(contentHeight - 60));
            QCOMPARE(footer.x, 450.0 - 100.0 * static_cast<double>(footer.text.size()) / 2.0);
            for (std::size_t j = 0; j + 1 < page.printed.size(); ++j) {
                QVERIFY(!page.printed[j].text.starts_with("Page "));
            }
            for (const auto& box : page.rowBoxes) {
                QCOMPARE(box.y2 - box.y1, 60.0);
            }
        }
        QCOMPARE(joined(counts), rowsPerPage);
        QCOMPARE(tops.join(','), firstBandTops);
        // Page 1 may hold no rows, and back() on an empty list is undefined. The expected bottom
        // is not compared then.
        if (!pages[0].rowBoxes.empty()) {
            QCOMPARE(pages[0].rowBoxes.back().y2, double(lastBottomOnPage1));
        }
        QCOMPARE(f.device.endedDocuments(), 1);
        QCOMPARE(f.device.pagesInDocument(), static_cast<int>(pages.size()));
        QVERIFY(f.messages.messages().empty());
    }

    // cellWidth 900 (900.5 converted) and pixelX 2: the limit is 890, compared strictly.
    void fitting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<float>>("widths"); // overrides for text, then for its shorter forms
        QTest::addColumn<QString>("shown");
        QTest::newRow("890 wide is shortened") << "abcdef" << QList<float>{890} << "abcde...";
        QTest::newRow("889.5 wide is printed whole") << "abcdef" << QList<float>{889.5f} << "abcdef";
        QTest::newRow("fits after losing four, measured with the dots")
            << "abcdefghi" << QList<float>{} << "abcde...";
        QTest::newRow("one character too wide") << "M" << QList<float>{1000} << "...";
        QTest::newRow("dots alone even when they do not fit")
            << "ab" << QList<float>{1000, 1000, 5000} << "...";
        QTest::newRow("empty cell: no text, no dots") << "" << QList<float>{} << "";
        QTest::newRow("combining marks stay with their letter")
            << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")
            << QList<float>{} << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301...");
        QTest::newRow("wide characters drop whole")
            << QString::fromUtf8("漢字漢字漢") << QList<float>{} << QString::fromUtf8("漢字...");
        QTest::newRow("emoji drop whole") << QString::fromUtf8("👍🏽👍🏽👍🏽👍🏽👍🏽")
                                          << QList<float>{} << QString::fromUtf8("👍🏽👍🏽...");
        QTest::newRow("right-to-left text")
            << QString::fromUtf8("שלום עולם") << QList<float>{} << QString::fromUtf8("שלום ...");
    }

    void fitting() {
        QFETCH(QString, text);
        QFETCH(QList<float>, widths);
        QFETCH(QString, shown);
        ReportFixture f(Content{100, 0, 1800, 9000});
        const std::string full = text.toStdString();
        if (widths.size() > 0) {
            f.device.setTextWidth(full, widths[0]);
        }
        if (widths.size() > 2) {
            f.device.setTextWidth("a...", widths[1]);
            f.device.setTextWidth("...", widths[2]);
        }
        f.grid.addColumn("A", "A", 1801);
        f.grid.addColumn("B", "B", 1799);
        f.grid.setRowCount(1);
        f.grid.setCellValue(0, 0, CellValue::text(full));
        f.grid.columnByKey("A").setAlign(zp::align::Right); // placement measures what is shown
        QVERIFY(f.print());
        const auto printed = zp::test::printedOf(f.device.log());
        QCOMPARE(QString::fromStdString(printed.at(2).text), shown);
        const float shownWidth = f.device.printer().textWidth(shown.toStdString(), {});
        QCOMPARE(printed.at(2).x, 100.0 + 900.5 - double(shownWidth) - 10.0);
        QCOMPARE(f.linesStartingWith("Outline").front(), std::string("Outline 100,360 1000,720 #010000"));
    }

    // Every failure ends the report where it happened with one message, the normal pointer and
    // the unfinished document dropped; nothing runs after the failing step but the clean-up.
    void failurePath_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastLogBeforeCleanUp");
        QTest::newRow("a failure on page 2") << Setup([](ReportFixture& f) {
            f.device.failOn("Outline", Failure(482, "Printer error: out of paper"), 11);
        }) << "482  Printer error: out of paper"
                                             << "!Outline 100,408 1000,468 #010000";
        QTest::newRow("a null cell") << Setup([](ReportFixture& f) {
            f.grid.setCellValue(4, 0, CellValue::null());
        }) << "94  Invalid use of Null"
                                     << "TextHeight \"\"";
        QTest::newRow("rowHeight whose triple leaves 16 bits")
            << Setup([](ReportFixture& f) { f.device.setTextHeight("W", 8000); }) << "6  Overflow"
            << "TextHeight \"B\" bold";
        QTest::newRow("finishing fails after every page was drawn") << Setup([](ReportFixture& f) {
            f.device.failOn("Finish", Failure(482, "Printer error: job refused"));
        }) << "482  Printer error: job refused"
                                                                    << "!Finish";
        QTest::newRow("in the title") << Setup([](ReportFixture& f) {
            f.device.failOn("Text \"T\"", Failure(482, "Printer error: gone"));
        }) << "482  Printer error: gone"
                                      << "!Text \"T\" @840,40 12 underline";
        QTest::newRow("in the header band") << Setup([](ReportFixture& f) {
            f.device.failOn("Fill", Failure(482, "Printer error: gone"), 8);
        }) << "482  Printer error: gone"
                                            << "!Fill 1002,410 1898,466 ButtonFace";
        QTest::newRow("out of memory") << Setup([](ReportFixture& f) {
            f.grid.failOn("cellValue", std::make_exception_ptr(std::bad_alloc()), 3);
        }) << "7  Out of memory"
                                       << "TextHeight \"\"";
        QTest::newRow("any other exception") << Setup([](ReportFixture& f) {
            f.grid.failOn("cellAlign", std::make_exception_ptr(std::runtime_error("grid went away")));
        }) << "51  Internal error: grid went away"
                                             << "TextHeight \"\"";
        QTest::newRow("an exception of no standard type")
            << Setup([](ReportFixture& f) { f.grid.failOn("cellAlign", std::make_exception_ptr(42)); })
            << "51  Internal error"
            << "TextHeight \"\"";
    }

    void failurePath() {
        QFETCH(Setup, setup);
        QFETCH(QString, message);
        QFETCH(QString, lastLogBeforeCleanUp);
        ReportFixture f(Content{100, 0, 1800, 900});
        f.device.setTextHeight("W", 40);
        f.device.setTextHeight("", 40);
        f.addColumns({100, 100});
        f.grid.setRowCount(20);
        setup(f);
        QVERIFY(!f.print("T"));

        QCOMPARE(f.messages.messages().size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f.messages.messages()[0].text), message);
        QCOMPARE(QString::fromStdString(f.messages.messages()[0].title), QStringLiteral("ZorvanePrint"));
        QCOMPARE(f.device.mousePointer(), zp::MousePointer::Default);
        // Abandoned, or never opened when the failure came before the first output.
        QVERIFY(f.device.documentState() != RecordingPrinterCatalog::DocumentState::Open);
        QVERIFY(f.device.documentState() != RecordingPrinterCatalog::DocumentState::Ended);
        // The document goes first, then the pointer.
        const std::vector<std::string> cleanUp{"Abandon", "Pointer 0"};
        const auto& log = f.device.log();
        QVERIFY(log.size() > cleanUp.size());
        QCOMPARE(std::vector<std::string>(log.end() - std::ptrdiff_t(cleanUp.size()), log.end()), cleanUp);
        QCOMPARE(QString::fromStdString(log[log.size() - cleanUp.size() - 1]), lastLogBeforeCleanUp);
    }

    // When dropping the document fails as well, the user still sees only what stopped the report.
    void failingCleanUpShowsTheOriginalFailureOnly() {
        ReportFixture f(Content{100, 0, 1800, 900});
        f.addColumns({100});
        f.grid.setRowCount(2);
        QVERIFY(f.print());
        const std::size_t cleanOperations = f.device.log().size();
        f.device.clearLog();
        f.device.failOn("Finish", Failure(482, "Printer error: job refused"));
        f.device.failAt(cleanOperations, Failure(75, "cannot drop")); // the Abandon after it
        QVERIFY(!f.print());
        QCOMPARE(f.device.log()[cleanOperations - 1], std::string("!Abandon"));
        QCOMPARE(f.messages.messages().size(), std::size_t{1});
        QCOMPARE(f.messages.messages()[0].text, std::string("482  Printer error: job refused"));
        QCOMPARE(f.device.mousePointer(), zp::MousePointer::Default);
    }

    // The overflow of 3 * rowHeight is met at the first page check only.
    void hugeRowHeightWithoutRowsPrints() {
        ReportFixture f(Content{100, 0, 1800, 900});
        f.device.setTextHeight("W", 8000);
        f.addColumns({100});
        QVERIFY(f.print());
        QVERIFY(f.messages.messages().empty());
    }

    // A failed report's pages never reach paper, nor ride along with the next document.
    void nextReportAfterAFailureStartsClean() {
        ReportFixture f(Content{100, 0, 1800, 900});
        f.device.setTextHeight("W", 40);
        f.addColumns({100});
        f.grid.setRowCount(20);
        // The failure strikes once, at the first page break, so the second print gets past the
        // same point.
        f.device.failOn("NewPage", Failure(482, "Printer error"));
        QVERIFY(!f.print());
        QCOMPARE(f.device.abandonedDocuments(), 1);
        QVERIFY(f.print());
        QCOMPARE(f.device.endedDocuments(), 1);
        // The 20 rows split into 11 under the band and 9 on the next page. A page kept from the
        // failed run would raise the count.
        QCOMPARE(f.device.pagesInDocument(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_ReportRows)
#include "tst_ReportRows.moc"
