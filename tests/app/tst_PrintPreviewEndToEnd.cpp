#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ApplicationAssembly.h"
#include "dialogs/frmPrintPreview.h"
#include "dialogs/frmSelectPrinter.h"
#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/widgets/ZorvaneGrid.h"
#include "tests/support/PdfFile.h"

using namespace zp;

// The preview as a user takes it, against what the PDF printer then prints from the same state:
// the window, its columns, File > Print Preview, the preview's Print... button, the real printer
// dialog and the file written.
class tst_PrintPreviewEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void previewShowsWhatThenPrints();
};

namespace {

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
                    near = bx >= 0 && by >= 0 && bx < b.width() && by < b.height() && b.pixelIndex(bx, by) == 1;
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

// Answers the printer dialog by picking the PDF printer and pressing Print.
bool answerPrinterDialog() {
    auto* dialog = qobject_cast<frmSelectPrinter*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
        return false;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("cboPrinters"));
    printers->setCurrentIndex(printers->findText(QString::fromLatin1(QtPrinterDevice::PdfPrinterName)));
    emit printers->activated(printers->currentIndex());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    return true;
}

// Notes page count and page 1 of the preview, as its own renderer draws it, then presses Print...
bool seePreviewThenPrint(Seen& seen) {
    auto* preview = qobject_cast<frmPrintPreview*>(QApplication::activeModalWidget());
    if (preview == nullptr)
        return false;
    seen.pages = preview->pageCount();
    QPdfDocumentRenderOptions aliased;
    aliased.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::TextAliased |
                           QPdfDocumentRenderOptions::RenderFlag::ImageAliased |
                           QPdfDocumentRenderOptions::RenderFlag::PathAliased);
    const QSizeF points = preview->document().pagePointSize(0);
    const QSize pixels(qCeil(points.width() * Dpi / 72.0), qCeil(points.height() * Dpi / 72.0));
    seen.page1 = inked(preview->document().render(0, pixels, aliased));
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    return true;
}

} // namespace

void tst_PrintPreviewEndToEnd::previewShowsWhatThenPrints() {
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    RecordingMessageBox messages;
    ApplicationAssembly application(messages, documents.path());
    frmPrintGridDemo& window = application.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto& grid = *window.findChild<ZorvaneGrid*>(QStringLiteral("Zorvane1"));

    const QList<std::function<void()>> changes{
        [] {},
        [&] { window.findChild<QAction*>(QStringLiteral("mnuColEmail"))->trigger(); },
        [&] { grid.horizontalHeader()->moveSection(5, 0); }, // Description first, as a drag puts it
    };
    QImage defaultPage1;
    int printedBefore = 0;
    for (int state = 0; state < changes.size(); ++state) {
        const QString where = QStringLiteral("state %1").arg(state);
        changes[state]();
        Seen seen;
        bool previewSeen = false, dialogAnswered = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!previewSeen && seePreviewThenPrint(seen)) {
                previewSeen = true;
                QVERIFY2(QDir(documents.path()).entryList(QDir::Files).size() == printedBefore,
                         "the preview wrote a file");
            } else if (previewSeen && !dialogAnswered) {
                dialogAnswered = answerPrinterDialog();
            }
        });
        poll.start(20);
        window.findChild<QAction*>(QStringLiteral("mnuFilePrintPreview"))->trigger();
        QTRY_VERIFY2(dialogAnswered, qPrintable(where));
        poll.stop();
        QVERIFY2(messages.messages().empty(), messages.messages().empty() ? "" : messages.messages().front().text.c_str());

        const QStringList files = QDir(documents.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        QCOMPARE(files.size(), ++printedBefore);
        const test::PdfFile printed(documents.filePath(files.front()));
        QCOMPARE(seen.pages, printed.pageCount());
        QVERIFY2(seen.pages >= 2, qPrintable(where));

        // Page 1 of the preview and of the print, at one resolution, both without anti-aliasing:
        // the two rasterisers (the preview's and poppler's) may place an edge a pixel apart and
        // disagree on a stroke thinner than a pixel (some 0.25% of the ink, single pixels in
        // glyphs), so at most 0.5% of the ink may lie more than a pixel from ink of the other.
        // That the pages are the same document is shown pixel for pixel with one renderer in the
        // printer device's own tests.
        const QImage printedPage1 = inked(printed.render(1, QRectF(QPointF(), printed.pageSize(1)), Dpi));
        QCOMPARE(seen.page1.size(), printedPage1.size());
        const int ink = inkOf(printedPage1);
        const int strayPreview = strayInk(seen.page1, printedPage1), strayPrinted = strayInk(printedPage1, seen.page1);
        qInfo("%s: %d ink pixels printed, %d of the preview's stray, %d of the print's; %d changed from the start",
              qPrintable(where), ink, strayPreview, strayPrinted,
              defaultPage1.isNull() ? 0 : strayInk(seen.page1, defaultPage1) + strayInk(defaultPage1, seen.page1));
        QVERIFY2(strayPreview <= ink / 200 && strayPrinted <= ink / 200, qPrintable(where));

        // And the columns change both alike.
        if (state == 0)
            defaultPage1 = seen.page1;
        else
            QVERIFY2(strayInk(seen.page1, defaultPage1) + strayInk(defaultPage1, seen.page1) > ink / 10,
                     qPrintable(where));
    }
}

QTEST_MAIN(tst_PrintPreviewEndToEnd)
#include "tst_PrintPreviewEndToEnd.moc"
