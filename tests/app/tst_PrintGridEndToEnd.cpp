#include "app/ApplicationAssembly.h"
#include "dialogs/PreviewPages.h"
#include "dialogs/PrintPreviewDialog.h"
#include "dialogs/PrinterDialog.h"
#include "platform/desktop/DBusNotifier.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/widgets/ZorvaneGrid.h"
#include "tests/support/FakeNotifications.h"
#include "tests/support/PdfFile.h"
#include "tests/support/ScriptSamples.h"
#include "tests/support/SessionBus.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace zp;

// The whole road of a print request, as a user takes it: the window, the Columns menu, the Print
// button (or the preview's Print... button), the real printer dialog, the PDF printer, and the
// file it writes.
class tst_PrintGridEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void printsExactlyTheVisibleColumnsAndEveryRow();
    void previewShowsWhatThenPrints();
    void reportMenuShapesTheSavedReport();
    void savedFileToldInTheWindowOnlyWithoutANotification_data();
    void savedFileToldInTheWindowOnlyWithoutANotification();
    void charactersNoFontHasAreToldInTheStatusLine();
    void anyScriptInTheTitle();
};

namespace {

// Waits for the printer dialog, picks the PDF printer in its list from the keyboard, as a user
// would, and presses its Print button.
void answerDialogWhenItOpens(QTimer& poll, QString& problem) {
    auto* dialog = qobject_cast<PrinterDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
        return;
    poll.stop();
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("cboPrinters"));
    const int pdf = printers->findText(QString::fromLatin1(QtPrinterCatalog::PdfPrinterName));
    if (pdf < 0) {
        problem = QStringLiteral("the PDF printer is not listed");
        dialog->reject();
        return;
    }
    printers->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < printers->count() && printers->currentIndex() != pdf; ++step)
        QTest::keyClick(printers, printers->currentIndex() < pdf ? Qt::Key_Down : Qt::Key_Up);
    if (printers->currentIndex() != pdf)
        problem = QStringLiteral("could not pick the PDF printer");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
}

constexpr int Dpi = 100;

// Black and white, as both renderers draw without anti-aliasing here.
QImage inked(const QImage& image) {
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter(&white).drawImage(0, 0, image);
    QImage ink(image.size(), QImage::Format_Mono);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink.setPixel(x, y, qGray(white.pixel(x, y)) < 128 ? 1 : 0);
    return ink;
}

// Ink pixels of a with no ink in b at the same place or one pixel around it: what two
// rasterisers of one page disagree on beyond where they put an edge.
int strayInk(const QImage& a, const QImage& b) {
    int stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixelIndex(x, y) == 0)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    near =
                        bx >= 0 && by >= 0 && bx < b.width() && by < b.height() && b.pixelIndex(bx, by) == 1;
                }
            stray += near ? 0 : 1;
        }
    return stray;
}

int inkOf(const QImage& a) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixelIndex(x, y);
    return n;
}

struct Seen {
    int pages = 0;
    QImage page1; // inked
};

// Notes page count and page 1 of the preview, as its own renderer draws it, then presses Print...
bool seePreviewThenPrint(Seen& seen) {
    auto* preview = qobject_cast<PrintPreviewDialog*>(QApplication::activeModalWidget());
    if (preview == nullptr)
        return false;
    seen.pages = preview->pageCount();
    const QSizeF points = preview->pages().pageSize();
    QImage page(qCeil(points.width() * Dpi / 72.0), qCeil(points.height() * Dpi / 72.0),
                QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page); // without anti-aliasing
        painter.scale(Dpi / 72.0, Dpi / 72.0);
        preview->pages().paintPage(0, painter);
    }
    seen.page1 = inked(page);
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    return true;
}

// The application, its PDF printer writing into a folder of the test's own, its window shown.
struct Running {
    Running()
        : application(messages, documents.path()) {}
    bool start() {
        window().show();
        return documents.isValid() && QTest::qWaitForWindowActive(&window());
    }
    MainWindow& window() { return application.window(); }

    QTemporaryDir documents;
    RecordingMessageBox messages;
    ApplicationAssembly application;
};

} // namespace

void tst_PrintGridEndToEnd::printsExactlyTheVisibleColumnsAndEveryRow() {
    Running app;
    QVERIFY(app.start());
    MainWindow& window = app.window();
    const QTemporaryDir& documents = app.documents;
    const RecordingMessageBox& messages = app.messages;

    window.findChild<QAction*>(QStringLiteral("mnuColPhone"))->trigger();
    window.findChild<QAction*>(QStringLiteral("mnuColEmail"))->trigger();

    QString problem;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] { answerDialogWhenItOpens(poll, problem); });
    poll.start(20);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(messages.messages().empty(),
             messages.messages().empty() ? "" : messages.messages().front().text.c_str());

    // Named after the report title.
    const QStringList files = QDir(documents.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(files, QStringList{QStringLiteral("Zorvane Print Demo.pdf")});
    const test::PdfFile pdf(documents.filePath(files.front()));
    const int pages = pdf.pageCount();
    QVERIFY2(pages >= 2, qPrintable(pdf.lastError()));

    // One line per row band, with the cells of the visible columns only, in display order.
    const QRegularExpression rowLine(
        QStringLiteral("^\\s*(\\d+)\\s*Name (\\d+)\\s+Phone Mobile (\\d+)\\s+Description (\\d+)\\s*$"));
    const QRegularExpression headerLine(
        QStringLiteral("^\\s*ID\\s*Name\\s+Phone Mobile\\s+Description\\s*$"));
    QStringList rows;
    int headers = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdf.text(page);
        QVERIFY2(!text.contains(QStringLiteral("Email")), qPrintable(QStringLiteral("page %1").arg(page)));
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (headerLine.match(line).hasMatch())
                ++headers;
            const auto match = rowLine.match(line);
            if (match.hasMatch())
                rows << match.captured(1) + QLatin1Char(' ') + match.captured(2) + QLatin1Char(' ') +
                            match.captured(3) + QLatin1Char(' ') + match.captured(4);
            else
                QVERIFY2(!line.contains(QStringLiteral("Name")) || headerLine.match(line).hasMatch(),
                         qPrintable(line));
        }
    }
    QCOMPARE(headers, 1); // the header band is not repeated after a page break
    QStringList expected;
    for (int row = 1; row <= 120; ++row) {
        const QString number = QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
        expected << QStringLiteral("%1 %2 %2 %2").arg(row).arg(number);
    }
    QCOMPARE(rows, expected);
}

void tst_PrintGridEndToEnd::previewShowsWhatThenPrints() {
    Running app;
    QVERIFY(app.start());
    MainWindow& window = app.window();
    const QTemporaryDir& documents = app.documents;
    const RecordingMessageBox& messages = app.messages;
    auto& grid = *window.findChild<ZorvaneGrid*>(QStringLiteral("Zorvane1"));

    const QList<std::function<void()>> changes{
        [] {}, [&] { window.findChild<QAction*>(QStringLiteral("mnuColEmail"))->trigger(); },
        [&] { grid.horizontalHeader()->moveSection(5, 0); }, // Description first, as a drag puts it
    };
    QImage defaultPage1;
    int printedBefore = 0;
    for (int state = 0; state < changes.size(); ++state) {
        const QString where = QStringLiteral("state %1").arg(state);
        changes[state]();
        Seen seen;
        int filesWhilePreviewing = -1;
        QTimer previewPoll, dialogPoll;
        connect(&previewPoll, &QTimer::timeout, this, [&] {
            if (seePreviewThenPrint(seen)) {
                previewPoll.stop();
                filesWhilePreviewing = int(QDir(documents.path()).entryList(QDir::Files).size());
            }
        });
        QString problem;
        connect(&dialogPoll, &QTimer::timeout, this, [&] { answerDialogWhenItOpens(dialogPoll, problem); });
        previewPoll.start(20);
        dialogPoll.start(20);
        window.findChild<QAction*>(QStringLiteral("mnuFilePrintPreview"))->trigger();
        QVERIFY2(!previewPoll.isActive() && !dialogPoll.isActive(), qPrintable(where));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(filesWhilePreviewing, printedBefore); // the preview wrote nothing
        QVERIFY2(messages.messages().empty(),
                 messages.messages().empty() ? "" : messages.messages().front().text.c_str());

        const QStringList files =
            QDir(documents.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        QCOMPARE(files.size(), ++printedBefore);
        const test::PdfFile printed(documents.filePath(files.front()));
        QCOMPARE(seen.pages, printed.pageCount());
        QVERIFY2(seen.pages >= 2, qPrintable(where));

        // Page 1 of the preview and of the print, at one resolution, both without anti-aliasing:
        // the two rasterisers (the preview's and poppler's) may place an edge a pixel apart and
        // disagree on a stroke thinner than a pixel (some 0.25% of the ink, single pixels in
        // glyphs), so at most 0.5% of the ink may lie more than a pixel from ink of the other.
        // That the pages are the same document is shown pixel for pixel with one renderer in the
        // printer catalog's own tests.
        const QImage printedPage1 = inked(printed.render(1, QRectF(QPointF(), printed.pageSize(1)), Dpi));
        QCOMPARE(seen.page1.size(), printedPage1.size());
        const int ink = inkOf(printedPage1);
        const int strayPreview = strayInk(seen.page1, printedPage1),
                  strayPrinted = strayInk(printedPage1, seen.page1);
        qInfo("%s: %d ink pixels printed, %d of the preview's stray, %d of the print's; %d changed from the "
              "start",
              qPrintable(where), ink, strayPreview, strayPrinted,
              defaultPage1.isNull()
                  ? 0
                  : strayInk(seen.page1, defaultPage1) + strayInk(defaultPage1, seen.page1));
        QVERIFY2(strayPreview <= ink / 200 && strayPrinted <= ink / 200, qPrintable(where));

        // And the columns change both alike.
        if (state == 0)
            defaultPage1 = seen.page1;
        else
            QVERIFY2(strayInk(seen.page1, defaultPage1) + strayInk(defaultPage1, seen.page1) > ink / 10,
                     qPrintable(where));
    }
}

// The Report menu's choices reach the PDF printer: the paper chosen, whatever printer the dialog
// picked, the header band on every page and "Page N of M" in every footer.
void tst_PrintGridEndToEnd::reportMenuShapesTheSavedReport() {
    Running app;
    QVERIFY(app.start());
    for (const char* item : {"mnuReportHeader", "mnuReportPageOf", "mnuReportPaper_a5"})
        app.window().findChild<QAction*>(QLatin1String(item))->trigger();

    QString problem;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] { answerDialogWhenItOpens(poll, problem); });
    poll.start(20);
    QTest::mouseClick(app.window().findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(app.messages.messages().empty());

    const test::PdfFile pdf(app.documents.filePath(QStringLiteral("Zorvane Print Demo.pdf")));
    const int pages = pdf.pageCount();
    QVERIFY2(pages >= 3, qPrintable(pdf.lastError()));
    // On A5 "Phone Mobile" is shortened to "Phone Mob...".
    const QRegularExpression header(
        QStringLiteral("^\\s*ID\\s+Name\\s+Phone Mob\\S*\\s+Phone\\s+Email\\s+Description\\s*$"),
        QRegularExpression::MultilineOption);
    for (int page = 1; page <= pages; ++page) {
        const QString where = QStringLiteral("page %1").arg(page);
        const QSizeF size = pdf.pageSize(page); // A5: 148 x 210 mm
        QVERIFY2(qAbs(size.width() - 419.5) < 1 && qAbs(size.height() - 595.3) < 1, qPrintable(where));
        const QString text = pdf.text(page);
        QVERIFY2(header.match(text).hasMatch(), qPrintable(where + ": no header band"));
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(where));
    }
}

// Save as PDF on a private session bus: with a notification service the notice is its own and
// the window adds nothing; without one the window's status line tells the file and its folder,
// with links to open either.
void tst_PrintGridEndToEnd::savedFileToldInTheWindowOnlyWithoutANotification_data() {
    QTest::addColumn<bool>("service");
    QTest::newRow("a notification service") << true;
    QTest::newRow("no notification service") << false;
}

void tst_PrintGridEndToEnd::savedFileToldInTheWindowOnlyWithoutANotification() {
    QFETCH(bool, service);
    test::SessionBus bus;
    ZP_START_SESSION_BUS(bus);
    test::FakeNotifications notifications;
    if (service) {
        QDBusConnection serving = bus.connect(QStringLiteral("notifications"));
        QVERIFY(serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    Running app;
    DBusNotifier notifier(bus.connect(QStringLiteral("application")));
    app.application.setNotifier(notifier);
    QVERIFY(app.start());
    QCOMPARE(app.window().statusText(), QString());

    QString problem;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] { answerDialogWhenItOpens(poll, problem); });
    poll.start(20);
    QTest::mouseClick(app.window().findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(QFile::exists(app.documents.filePath(QStringLiteral("Zorvane Print Demo.pdf"))));

    if (service) {
        QTRY_COMPARE(notifications.shown.size(), std::size_t(1));
        QTest::qWait(200); // a status line would come with the service's answer
        QCOMPARE(app.window().statusText(), QString());
    } else {
        QTRY_COMPARE(app.window().statusText(),
                     QStringLiteral("Saved Zorvane Print Demo.pdf in %1 Open Show in Folder")
                         .arg(QDir::toNativeSeparators(app.documents.path())));
    }
    QVERIFY(app.messages.messages().empty());
}

// A title with a character no installed font has: the report prints, and the window says so once;
// the next report, without one, takes the warning away.
void tst_PrintGridEndToEnd::charactersNoFontHasAreToldInTheStatusLine() {
    Running app;
    QVERIFY(app.start());
    const QString noFontHasIt = QString::fromUcs4(U"\U0010FFFD", 1);
    auto* title = app.window().findChild<QLineEdit*>(QStringLiteral("txtReportTitle"));
    const auto print = [&] {
        QString problem;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] { answerDialogWhenItOpens(poll, problem); });
        poll.start(20);
        QTest::mouseClick(app.window().findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        return problem;
    };
    title->setText(QStringLiteral("Marks ") + noFontHasIt);
    QString problem = print();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(app.messages.messages().empty());
    QCOMPARE(app.window().statusText(),
             QStringLiteral("No installed font has the characters \"%1\", which print as empty boxes.")
                 .arg(noFontHasIt));

    title->setText(QStringLiteral("Marks"));
    problem = print();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(app.messages.messages().empty());
    QCOMPARE(app.window().statusText(), QString());
}

// Every writing system as the report's title, saved as PDF on this machine's fonts: each prints,
// at worst as boxes with the warning in the status line, never a failure or a crash.
void tst_PrintGridEndToEnd::anyScriptInTheTitle() {
    Running app;
    QVERIFY(app.start());
    auto* title = app.window().findChild<QLineEdit*>(QStringLiteral("txtReportTitle"));
    for (const zp::test::ScriptSample& sample : zp::test::ScriptSamples) {
        title->setText(QString::fromUtf8(sample.text));
        QString problem;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] { answerDialogWhenItOpens(poll, problem); });
        poll.start(20);
        QTest::mouseClick(app.window().findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QString::fromUtf8(sample.script) + QLatin1String(": ") + problem));
        QVERIFY2(app.messages.messages().empty(), sample.script);
        const QString status = app.window().statusText();
        QVERIFY2(status.isEmpty() || status.startsWith(QLatin1String("No installed font has")) ||
                     status.contains(QLatin1String("control characters")),
                 qPrintable(QString::fromUtf8(sample.script) + QLatin1String(": ") + status));
    }
}

QTEST_MAIN(tst_PrintGridEndToEnd)
#include "tst_PrintGridEndToEnd.moc"
