#include "dialogs/PageView.h"
#include "dialogs/PrintPreviewDialog.h"
#include "dialogs/ReportPreview.h"
#include "platform/core/Failure.h"
#include "platform/core/GridComponentSource.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "report/GridReport.h"
#include "tests/support/NumberedPages.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace zp;

namespace {

struct Preview {
    explicit Preview(int pageCount = 12, int growingTo = 0, std::optional<Failure> layOutFailure = {}) {
        auto numbered = std::make_unique<test::NumberedPages>(pageCount);
        pages = numbered.get();
        if (growingTo > 0)
            pages->growTo(growingTo, 2);
        if (layOutFailure)
            pages->failLayingOutAt(pageCount + 2, *layOutFailure);
        dialog = std::make_unique<PrintPreviewDialog>(std::move(numbered), messages);
        dialog->resize(700, 600);
    }
    template <typename T> T* child(const char* name) const {
        auto* found = dialog->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    bool showActive() {
        dialog->show();
        return QTest::qWaitForWindowActive(dialog.get());
    }
    PageView& view() const { return *child<PageView>("pageView"); }
    int scrolled() const { return view().verticalScrollBar()->value(); }

    // Declared before the dialog, which is constructed with it, so that it is destroyed after the
    // dialog.
    RecordingMessageBox messages;
    test::NumberedPages* pages = nullptr; // the dialog's
    std::unique_ptr<PrintPreviewDialog> dialog;
};

} // namespace

class tst_PrintPreviewDialog : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheFirstPageFittingIt();
    void navigation_data();
    void navigation();
    void scrollingMakesThePageInViewCurrent();
    void zoom_data();
    void zoom();
    void closing_data();
    void closing();
    void noPagesIsAFailure();
    void onlyThePagesInViewArePainted();
    void pagesLargerThanTheViewAreNotKept_data();
    void pagesLargerThanTheViewAreNotKept();
    void aPageThatFailsToPaintEndsThePreview();
    void pagesLaidOutFromTheTop();
    void aFailureLayingOutEndsThePreview();
    void wrappedReportCountsItsPagesAsItGoes();
};

void tst_PrintPreviewDialog::opensOnTheFirstPageFittingIt() {
    Preview p;
    QVERIFY(p.showActive());
    QCOMPARE(p.dialog->pageCount(), 12);
    QCOMPARE(p.dialog->currentPage(), 1);
    QCOMPARE(p.child<QLabel>("lblPageCount")->text(), QStringLiteral("of 12"));
    QCOMPARE(p.child<QSpinBox>("spnPage")->value(), 1);
    QCOMPARE(p.child<QComboBox>("cboZoom")->currentText(), QStringLiteral("Fit Page"));
    QCOMPARE(p.view().zoomMode(), PageView::ZoomMode::FitPage);
    QVERIFY(!p.child<QPushButton>("cmdFirst")->isEnabled());
    QVERIFY(!p.child<QPushButton>("cmdPrevious")->isEnabled());
    QVERIFY(p.child<QPushButton>("cmdNext")->isEnabled());
    // Focus may arrive only after the window has become active, so the comparison is repeated for
    // a while.
    QTRY_COMPARE(QApplication::focusWidget(), &p.view()); // the keys page from the start
    QVERIFY(p.messages.messages().empty());
}

void tst_PrintPreviewDialog::navigation_data() {
    QTest::addColumn<QStringList>(
        "steps"); // a button's name, a key, "page N" typed in the box, "scroll N" pixels
    QTest::addColumn<int>("page");
    QTest::newRow("Next") << QStringList{"cmdNext"} << 2;
    QTest::newRow("Next, Next, Previous") << QStringList{"cmdNext", "cmdNext", "cmdPrevious"} << 2;
    QTest::newRow("Last") << QStringList{"cmdLast"} << 12;
    QTest::newRow("Last, First") << QStringList{"cmdLast", "cmdFirst"} << 1;
    QTest::newRow("Previous on the first page") << QStringList{"cmdPrevious"} << 1;
    QTest::newRow("Next on the last page") << QStringList{"cmdLast", "cmdNext"} << 12;
    QTest::newRow("PgDn") << QStringList{"PgDn"} << 2;
    QTest::newRow("PgDn, PgDn, PgUp") << QStringList{"PgDn", "PgDn", "PgUp"} << 2;
    QTest::newRow("End") << QStringList{"End"} << 12;
    QTest::newRow("End, Home") << QStringList{"End", "Home"} << 1;
    QTest::newRow("End, PgUp") << QStringList{"End", "PgUp"} << 11;
    QTest::newRow("End, PgDn") << QStringList{"End", "PgDn"} << 12;
    // Scrolled a little into the page the view counts as current: choosing it shows its top.
    QTest::newRow("scroll 20, Home") << QStringList{"scroll 20", "Home"} << 1;
    QTest::newRow("page 7 typed") << QStringList{"page 7"} << 7;
    QTest::newRow("page 12 typed") << QStringList{"page 12"} << 12;
    QTest::newRow("page 7 typed, then Next") << QStringList{"page 7", "cmdNext"} << 8;
    // Small pages: several stand in the view at once, page 3 among them when it is at the top.
    QTest::newRow("at 25%, Next, Next") << QStringList{"25%", "cmdNext", "cmdNext"} << 3;
    QTest::newRow("at 25%, End, Home") << QStringList{"25%", "End", "Home"} << 1;
}

void tst_PrintPreviewDialog::navigation() {
    QFETCH(QStringList, steps);
    QFETCH(int, page);

    Preview p;
    QVERIFY(p.showActive());
    int before = 0; // where the view stood before the last step
    for (const QString& step : steps) {
        before = p.scrolled();
        if (step.endsWith(QLatin1Char('%'))) {
            auto* list = p.child<QComboBox>("cboZoom");
            list->setCurrentIndex(list->findText(step));
            emit list->activated(list->currentIndex());
        } else if (step.startsWith(QStringLiteral("cmd"))) {
            QTest::mouseClick(p.child<QPushButton>(qPrintable(step)), Qt::LeftButton);
        } else if (step.startsWith(QStringLiteral("scroll "))) {
            p.view().verticalScrollBar()->setValue(p.scrolled() + step.mid(7).toInt());
            QCOMPARE(p.dialog->currentPage(), 1);
        } else if (step.startsWith(QStringLiteral("page "))) {
            auto* box = p.child<QSpinBox>("spnPage");
            box->setFocus(Qt::TabFocusReason);
            box->selectAll();
            QTest::keyClicks(box, step.mid(5));
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            const Qt::Key key = step == "PgDn"   ? Qt::Key_PageDown
                                : step == "PgUp" ? Qt::Key_PageUp
                                : step == "Home" ? Qt::Key_Home
                                                 : Qt::Key_End;
            QTest::keyClick(&p.view(), key);
        }
    }
    QCOMPARE(p.dialog->currentPage(), page);
    QCOMPARE(p.child<QSpinBox>("spnPage")->value(), page);
    QCOMPARE(p.child<QPushButton>("cmdFirst")->isEnabled(), page > 1);
    QCOMPARE(p.child<QPushButton>("cmdPrevious")->isEnabled(), page > 1);
    QCOMPARE(p.child<QPushButton>("cmdNext")->isEnabled(), page < 12);
    QCOMPARE(p.child<QPushButton>("cmdLast")->isEnabled(), page < 12);
    // The view shows it: the first page from the very top, a later one scrolled to, down the
    // document when the last step went forward.
    if (page == 1)
        QCOMPARE(p.scrolled(), 0);
    else
        QVERIFY2(p.scrolled() > 0, qPrintable(QString::number(p.scrolled())));
    if (steps.last() == "cmdNext" && page < 12)
        QVERIFY2(p.scrolled() > before,
                 qPrintable(QStringLiteral("%1 after %2").arg(p.scrolled()).arg(before)));
    QVERIFY(p.messages.messages().empty());
}

void tst_PrintPreviewDialog::scrollingMakesThePageInViewCurrent() {
    Preview p;
    QVERIFY(p.showActive());
    QScrollBar* bar = p.view().verticalScrollBar();
    // Moves the view without any of the page controls, so the current page, the box and the
    // buttons have to follow the scroll position by themselves.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(p.dialog->currentPage(), 12);
    QCOMPARE(p.child<QSpinBox>("spnPage")->value(), 12);
    QVERIFY(!p.child<QPushButton>("cmdNext")->isEnabled());
    bar->setValue(0);
    QTRY_COMPARE(p.dialog->currentPage(), 1);
}

void tst_PrintPreviewDialog::zoom_data() {
    QTest::addColumn<QStringList>("steps"); // "in"/"out" by key, "+"/"-" by button, or a zoom list entry
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("zoom"); // 0: one of the fits
    QTest::newRow("100%") << QStringList{"100%"} << "100%" << 1.0;
    QTest::newRow("100%, Ctrl+plus") << QStringList{"100%", "in"} << "125%" << 1.25;
    QTest::newRow("100%, Ctrl+minus") << QStringList{"100%", "out"} << "75%" << 0.75;
    QTest::newRow("100%, + button, - button, - button")
        << QStringList{"100%", "+", "-", "-"} << "75%" << 0.75;
    QTest::newRow("400%, Ctrl+plus stays") << QStringList{"400%", "in"} << "400%" << 4.0;
    QTest::newRow("25%, Ctrl+minus stays") << QStringList{"25%", "out"} << "25%" << 0.25;
    QTest::newRow("Fit Width") << QStringList{"Fit Width"} << "Fit Width" << 0.0;
    QTest::newRow("Fit Width, back to Fit Page") << QStringList{"Fit Width", "Fit Page"} << "Fit Page" << 0.0;
}

void tst_PrintPreviewDialog::zoom() {
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(double, zoom);

    Preview p;
    QVERIFY(p.showActive());
    auto* list = p.child<QComboBox>("cboZoom");
    for (const QString& step : steps) {
        if (step == "in" || step == "out") {
            QTest::keyClick(&p.view(), step == "in" ? Qt::Key_Plus : Qt::Key_Minus, Qt::ControlModifier);
        } else if (step == "+" || step == "-") {
            QTest::mouseClick(p.child<QPushButton>(step == "+" ? "cmdZoomIn" : "cmdZoomOut"), Qt::LeftButton);
        } else {
            const int entry = list->findText(step);
            QVERIFY2(entry >= 0, qPrintable(step));
            list->setCurrentIndex(entry);
            emit list->activated(entry);
        }
    }
    QCOMPARE(list->currentText(), shown);
    if (zoom > 0) {
        QCOMPARE(p.view().zoomMode(), PageView::ZoomMode::Custom);
        QCOMPARE(p.view().zoomFactor(), zoom);
    } else {
        QCOMPARE(p.view().zoomMode(),
                 shown == "Fit Width" ? PageView::ZoomMode::FitWidth : PageView::ZoomMode::FitPage);
    }
    QCOMPARE(p.dialog->currentPage(), 1);
    QVERIFY(p.messages.messages().empty());
}

void tst_PrintPreviewDialog::closing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("printRequested");
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("Close") << "cmdClose" << false;
    QTest::newRow("Print...") << "cmdPrint" << true;
    QTest::newRow("Alt+P") << "Alt+P" << true;
}

void tst_PrintPreviewDialog::closing() {
    QFETCH(QString, how);
    QFETCH(bool, printRequested);

    Preview p;
    QVERIFY(p.showActive());
    p.dialog->setModal(true);
    // The keys go to the page view and not to a button, which shows that they work from where the
    // focus is at the start. Any other value of the column is the name of a button to click.
    if (how == "Esc")
        QTest::keyClick(&p.view(), Qt::Key_Escape);
    else if (how == "Alt+P")
        QTest::keyClick(&p.view(), Qt::Key_P, Qt::AltModifier);
    else
        QTest::mouseClick(p.child<QPushButton>(qPrintable(how)), Qt::LeftButton);
    // The dialog must be seen to close before its result is read: a dialog still open also reports
    // Rejected, since that is the initial value.
    QTRY_VERIFY(!p.dialog->isVisible());
    QCOMPARE(p.dialog->printRequested(), printRequested);
    QCOMPARE(p.dialog->result(), printRequested ? int(QDialog::Accepted) : int(QDialog::Rejected));
}

void tst_PrintPreviewDialog::noPagesIsAFailure() {
    RecordingMessageBox messages;
    // Both a missing document and one with 0 pages must be refused by the constructor. It throws
    // and shows no message, so telling the user is left to the caller.
    QVERIFY_THROWS_EXCEPTION(Failure, PrintPreviewDialog(nullptr, messages));
    QVERIFY_THROWS_EXCEPTION(Failure, PrintPreviewDialog(std::make_unique<test::NumberedPages>(0), messages));
    QVERIFY(messages.messages().empty());
}

// A long report costs the pages looked at: the ones in between are never painted.
void tst_PrintPreviewDialog::onlyThePagesInViewArePainted() {
    Preview p(1000);
    QVERIFY(p.showActive());
    // Painting happens in the event loop, so the count is awaited. Index 0 is the page the dialog
    // calls 1.
    QTRY_VERIFY(p.pages->timesPainted(0) > 0);
    QTest::keyClick(&p.view(), Qt::Key_End);
    QTRY_VERIFY(p.pages->timesPainted(999) > 0);
    QTest::keyClick(&p.view(), Qt::Key_PageUp);
    QTRY_VERIFY(p.pages->timesPainted(998) > 0);
    int painted = 0;
    // Counts pages painted at least once, not paints, so repainting the same page does not add to
    // the sum.
    for (int page = 0; page < 1000; ++page)
        painted += p.pages->timesPainted(page) > 0 ? 1 : 0;
    // The view stops at indexes 0, 999 and 998. The limit leaves room for three neighbours that
    // are partly in view at those stops, but not for pages passed on the way.
    QVERIFY2(painted <= 6, qPrintable(QString::number(painted)));
    QCOMPARE(p.pages->timesPainted(500), 0);
    // Going back finds the page still painted: looking again costs nothing.
    const int before = p.pages->timesPainted(999);
    QTest::keyClick(&p.view(), Qt::Key_PageDown);
    // That nothing happens cannot be awaited, so the event loop gets 50 ms in which an unwanted
    // paint would show up in the count.
    QTest::qWait(50);
    QCOMPARE(p.pages->timesPainted(999), before);
}

void tst_PrintPreviewDialog::pagesLargerThanTheViewAreNotKept_data() {
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Fit Page: the page image is kept") << "Fit Page" << true;
    QTest::newRow("400%: painted again each time") << "400%" << false;
}

// Memory stays that of the view: a page image larger than the view is never held.
void tst_PrintPreviewDialog::pagesLargerThanTheViewAreNotKept() {
    QFETCH(QString, zoom);
    QFETCH(bool, kept);
    Preview p;
    QVERIFY(p.showActive());
    auto* list = p.child<QComboBox>("cboZoom");
    // Fit Page is already the mode at the start, but choosing it again keeps both rows on the same
    // path.
    list->setCurrentIndex(list->findText(zoom));
    emit list->activated(list->currentIndex());
    // repaint() paints before it returns, unlike update(), so the count can be read at once. This
    // first call also settles the count after showing the dialog and changing the zoom.
    p.view().viewport()->repaint();
    const int once = p.pages->timesPainted(0);
    QVERIFY(once > 0);
    p.view().viewport()->repaint();
    // With the image kept, the second repaint leaves the count alone: "more than before" is false
    // and equals !true. At 400% the page is painted again, which gives true and equals !false.
    QCOMPARE(p.pages->timesPainted(0) > once, !kept);
}

// A page that cannot be painted (its rows cannot be read) ends the preview with the failure, told
// once, as if the report had failed before it.
void tst_PrintPreviewDialog::aPageThatFailsToPaintEndsThePreview() {
    Preview p(12);
    // Index 4 is page 5 in the dialog. It is set before the dialog is shown, so the failure is in
    // place before the first paint.
    p.pages->failOn(4, Failure(94, "Invalid use of Null"));
    QVERIFY(p.showActive());
    p.dialog->setModal(true);
    QTest::mouseClick(p.child<QPushButton>("cmdNext"), Qt::LeftButton);
    // Gives page 2 time to be painted, so that the check below shows that the pages before the
    // failing one do not end the preview.
    QTest::qWait(50);
    QVERIFY(p.dialog->isVisible()); // page 2 paints
    auto* box = p.child<QSpinBox>("spnPage");
    // Setting the value moves the view to page 5 without typing or Return, and painting that page
    // raises the failure.
    box->setValue(5);
    QTRY_VERIFY(!p.dialog->isVisible());
    // The outcome must look like a cancelled preview, so that a caller does not go on to print.
    QCOMPARE(p.dialog->result(), int(QDialog::Rejected));
    QVERIFY(!p.dialog->printRequested());
    // Exactly one message, even if the view should ask for the failing page more than once.
    QCOMPARE(p.messages.messages().size(), std::size_t{1});
    // The text is the failure's number, two blanks and its description.
    QCOMPARE(p.messages.messages().front().text, std::string("94  Invalid use of Null"));
    QCOMPARE(p.messages.messages().front().title, std::string("ZorvanePrint"));
}

// Pages laid out from the top: "of N so far" while they grow, the count once known, and Last
// goes to the last page then.
void tst_PrintPreviewDialog::pagesLaidOutFromTheTop() {
    Preview p(3, 9);
    QCOMPARE(p.child<QLabel>("lblPageCount")->text(), QStringLiteral("of 3 so far"));
    QVERIFY(p.showActive());
    QTRY_COMPARE(p.child<QLabel>("lblPageCount")->text(), QStringLiteral("of 9"));
    QCOMPARE(p.child<QSpinBox>("spnPage")->maximum(), 9);
    QTest::mouseClick(p.child<QPushButton>("cmdLast"), Qt::LeftButton);
    QCOMPARE(p.dialog->currentPage(), 9);
    QTRY_VERIFY(p.pages->timesPainted(8) > 0);
    QVERIFY(p.messages.messages().empty());
}

void tst_PrintPreviewDialog::aFailureLayingOutEndsThePreview() {
    Preview p(3, 9, Failure(94, "Invalid use of Null"));
    QVERIFY(p.showActive());
    p.dialog->setModal(true);
    QTRY_VERIFY(!p.dialog->isVisible());
    QCOMPARE(p.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(p.messages.messages().size(), std::size_t{1});
    QCOMPARE(p.messages.messages().front().text, std::string("94  Invalid use of Null"));
}

// A wrapped report's preview: its first pages at once, then all of them, as many as printing
// lays out; "Page N of M" only once M is known.
void tst_PrintPreviewDialog::wrappedReportCountsItsPagesAsItGoes() {
    MemoryGrid grid;
    grid.addColumn("id", "ID", 40);
    grid.addColumn("note", "Note", 60);
    grid.setRowCount(3000);
    for (int r = 0; r < grid.rowCount(); ++r)
        grid.setCellValue(r, 1,
                          CellValue::text(r % 3 ? "short" : "a note of a few words, wrapped onto lines"));
    RecordingPrinterCatalog device;
    ReportOptions options;
    options.textOverflow = ReportOptions::TextOverflow::Wrap;
    options.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
    GridComponentSource source(grid);
    const PagePlan whole = planGridReport(source, "Notes", device.printer(), options);
    std::unique_ptr<PreviewPages> pages = previewReport(device, grid, "Notes", options);
    QVERIFY(!pages->counted());
    QVERIFY(pages->pageCount() >= 1 && pages->pageCount() < whole.pageCount());
    QImage image(200, 280, QImage::Format_RGB32);
    const auto footerOfPage1 = [&] {
        device.clearLog();
        QPainter painter(&image);
        pages->paintPage(0, painter);
        const std::vector<std::string> log = device.log();
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find("\"Page 1 of " + std::to_string(whole.pageCount()) + "\"") != std::string::npos;
        });
    };
    QVERIFY(!footerOfPage1());
    int slices = 0;
    while (!pages->counted() && slices++ < 100000)
        pages->layOutMore();
    QCOMPARE(pages->pageCount(), whole.pageCount());
    QVERIFY(footerOfPage1());
}

QTEST_MAIN(tst_PrintPreviewDialog)
#include "tst_PrintPreviewDialog.moc"
