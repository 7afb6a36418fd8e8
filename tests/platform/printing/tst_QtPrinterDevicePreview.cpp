/*
 * Checks that what a QtPrinterDevice returns from preview() is the same document it then prints,
 * and that a preview which fails leaves the device ready for the next job. The first test draws
 * the same two pages twice through one device, first inside the preview callback and then for
 * real, and compares page counts, words and pixels. The printed side is a file saved in the
 * device's folder or, for queues, the output of a print server started once before the tests. The
 * second test abandons a preview halfway and then prints normally.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <stdexcept>

#include "platform/core/Colour.h"
#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/RecordingNotifier.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrintServer.h"
#include "tests/support/QtPrinterProbe.h"

using namespace zp;
using zp::test::PdfFile;
using zp::test::PrintServer;

namespace {

const std::string Pdf = QtPrinterDevice::PdfPrinterName;
constexpr const char* Uneven = "uneven";
constexpr const char* Driver600x300 = "driver600x300";
constexpr int RenderDpi = 100;

// Two pages of ruled boxes and text reaching into every corner of the printable area.
void drawTwoPages(Printer& p) {
    // Leaves the document open after page two: the caller has to call finish(), and the failure
    // test relies on not calling it.
    for (int page = 1; page <= 2; ++page) {
        if (page == 2)
            p.newPage();
        p.fillBox({0, 0, 4000, 400}, colour::ButtonFace);
        p.outlineBox({0, 500, 4000, 900}, 1);
        p.fillBox({0, 1000, 8000, 1000}, 1);
        const TextFont font{10.0f, page == 2, false};
        p.drawText(100, 100, page == 1 ? "Page one, top left" : "Page two, bold", font);
        p.drawText(7000, 13000, "far corner", font);
    }
}

// Hidden is needed because entryList otherwise leaves out names that start with a dot, and a
// leftover partial file could have one.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

QImage page1(const QString& file) {
    const PdfFile pdf(file);
    return pdf.render(1, QRectF(QPointF(), pdf.pageSize(1)), RenderDpi);
}

} // namespace

// The preview of a printer is the document that printer prints: the same device path into memory.
class QtPrinterDevicePreviewTest final : public QObject {
    Q_OBJECT

    PrintServer server_;
    bool serverUp_ = false;
    QString whyNot_;
    QString unevenOut_, driver600x300Out_;

private slots:
    // A server that fails to start is only recorded here, so the PDF rows still run; each queue
    // row decides for itself what to do about it.
    void initTestCase() {
        serverUp_ = server_.start(&whyNot_);
        if (serverUp_) {
            unevenOut_ = server_.addUnevenMarginsQueue(QLatin1String(Uneven));
            driver600x300Out_ = server_.addResolutionQueue(QLatin1String(Driver600x300), "600x300dpi");
        }
    }

    void previewIsThePrintedDocument_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("copies");
        QTest::newRow("pdf portrait") << QString::fromStdString(Pdf) << 1 << 1;
        QTest::newRow("pdf landscape") << QString::fromStdString(Pdf) << 2 << 1;
        QTest::newRow("pdf, 3 copies: the preview shows one") << QString::fromStdString(Pdf) << 1 << 3;
        QTest::newRow("queue with uneven margins") << QString(Uneven) << 1 << 1;
        QTest::newRow("queue at 600 x 300 dpi") << QString(Driver600x300) << 1 << 1;
    }

    void previewIsThePrintedDocument() {
        QFETCH(QString, printer);
        QFETCH(int, orientation);
        QFETCH(int, copies);
        const bool queue = printer.toStdString() != Pdf;
        if (queue && !serverUp_) {
            // On CI a missing server fails the row, so that lost coverage is noticed; elsewhere
            // the row is skipped.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable("print server did not start: " + whyNot_));
            QSKIP(qPrintable("print server did not start: " + whyNot_));
        }

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Declared before the device, as the folder is, so both outlive it: locals are destroyed
        // in reverse order.
        RecordingNotifier notifier;
        QtPrinterDevice device(folder.path());
        device.setNotifier(&notifier);
        device.setJobName("Preview check");
        device.setPrinter({printer.toStdString()});
        QtPrinter& p = device.printer();
        p.setOrientation(std::int16_t(orientation));
        p.setCopies(std::int16_t(copies));
        // For the PDF printer this picks a queue's path too, but it is used only when queue is
        // true.
        const QString output = printer == Uneven ? unevenOut_ : driver600x300Out_;
        if (queue)
            server_.clearOutput(output);

        // The callback must both finish the document and return true; returning true with the
        // document still open gives no preview.
        const std::optional<QByteArray> preview = device.preview([&] {
            drawTwoPages(p);
            p.finish();
            return true;
        });
        QVERIFY(preview.has_value());
        // Nothing saved, sent or told.
        QVERIFY(filesIn(folder.path()).isEmpty());
        QVERIFY(notifier.notices().empty());
        QCOMPARE(test::QtPrinterProbe::lastJobId(p), 0);
        QVERIFY(!test::QtPrinterProbe::hasDocument(p));

        // Then the same printer prints for real, the settings untouched.
        drawTwoPages(p);
        p.finish();
        QString printed = test::QtPrinterProbe::lastSavedFile(p);
        if (queue) {
            printed = output;
            QVERIFY2(server_.waitForOutput(printer, printed), qPrintable(server_.errorLog()));
        }
        // Saving a PDF gives one notice and a queue gives none. The list was empty after the
        // preview, so the count belongs to the real print alone.
        QCOMPARE(notifier.notices().size(), queue ? std::size_t{0} : std::size_t{1});

        const QString previewFile = folder.filePath(QStringLiteral("preview.bin"));
        QFile out(previewFile);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(*preview) == preview->size());
        // Closing flushes the buffered bytes, which must be on disk before PdfFile reads the file.
        out.close();
        const PdfFile previewPdf(previewFile), printedPdf(printed);
        QCOMPARE(previewPdf.pageCount(), 2);
        // With 3 copies the printed file has 6 pages and the preview 2. The loop below compares
        // printed pages 1 and 2, so the first copy must come out whole before the second begins.
        QCOMPARE(printedPdf.pageCount(), 2 * copies);
        QCOMPARE(previewPdf.title(), QStringLiteral("Preview check"));
        for (int page = 1; page <= 2; ++page) {
            const QList<PdfFile::Word> shown = previewPdf.words(page), printedWords = printedPdf.words(page);
            // Equal counts also keep the index into printedWords in range below.
            QCOMPARE(shown.size(), printedWords.size());
            for (qsizetype w = 0; w < shown.size(); ++w) {
                QCOMPARE(shown[w].text, printedWords[w].text);
                const QRectF a = shown[w].box, b = printedWords[w].box;
                QVERIFY2(qAbs(a.left() - b.left()) < 0.1 && qAbs(a.top() - b.top()) < 0.1 &&
                             qAbs(a.right() - b.right()) < 0.1,
                         qPrintable(shown[w].text));
            }
        }
        // Drawn the same, pixel for pixel, by one renderer.
        const QImage a = page1(previewFile), b = page1(printed);
        // Two null images would compare equal, so a failed render has to be caught first.
        QVERIFY(!a.isNull() && !b.isNull());
        QCOMPARE(a.size(), b.size());
        // Converting both to one format leaves only the pixels to differ, not how they are stored.
        QCOMPARE(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
    }

    // The report fails, throws, or says it succeeded with its document still open (so it never
    // finished it): no preview in any case.
    void failedPreviewLeavesThePrinterAsItWas_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("the report says it failed") << "fails";
        QTest::newRow("the report throws") << "throws";
        QTest::newRow("success with the document open") << "succeeds";
    }

    void failedPreviewLeavesThePrinterAsItWas() {
        QFETCH(QString, ending);
        const bool throws = ending == QLatin1String("throws");
        QTemporaryDir folder;
        QtPrinterDevice device(folder.path());
        device.setPrinter({Pdf});
        QtPrinter& p = device.printer();
        const auto halfway = [&] {
            drawTwoPages(p); // the document is left open
            if (throws)
                throw std::runtime_error("halfway");
            // "fails" matches neither comparison, so it returns false; "succeeds" returns true
            // although finish() was never called.
            return ending == QLatin1String("succeeds");
        };
        // An exception from the callback has to reach the caller of preview(), not turn into an
        // empty result.
        if (throws)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, device.preview(halfway));
        else
            QVERIFY(!device.preview(halfway).has_value());
        QVERIFY(!test::QtPrinterProbe::hasDocument(p));
        QVERIFY(!device.preview([] { return true; }).has_value()); // no document made: nothing to show

        // The next document prints, whole and on its own.
        drawTwoPages(p);
        p.finish();
        // One file means the abandoned previews saved nothing here; two pages, not four, means
        // none of their pages leaked into this document.
        QCOMPARE(filesIn(folder.path()).size(), 1);
        QCOMPARE(PdfFile(test::QtPrinterProbe::lastSavedFile(p)).pageCount(), 2);
    }
};

QTEST_MAIN(QtPrinterDevicePreviewTest)
#include "tst_QtPrinterDevicePreview.moc"
