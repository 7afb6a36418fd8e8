#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "app/SampleGrid.h"
#include "report/modZorvanePrint.h"
#include "tests/report/ReportFixture.h"
#include "tests/support/PdfFile.h"
#include "tests/support/QtPrinterProbe.h"
#include "tests/support/PrintServer.h"

using zp::CellValue;
using zp::QtPrinterDevice;
using zp::test::PdfFile;
using zp::test::PrintServer;

namespace {

constexpr int Rows = 120;
constexpr const char* Queue = "reports";
const QStringList TextColumns{"Name", "Phone Mobile", "Phone", "Email", "Description"};

QString twoDigits(int r) { return QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0')); }

// Every tenth description is far too long for its cell.
QString description(int r) {
    return QStringLiteral("Description ") + twoDigits(r) +
           (r % 10 == 0 ? QStringLiteral(" goes on and on well past the right edge of its cell") : QString());
}

// The demo's grid, 120 rows, with every tenth description too long for its cell.
void fillSampleGrid(zp::MemoryGrid& grid) {
    zp::sample::fillSampleGrid(grid, Rows, zp::sample::CellTexts::Sample);
    for (int r = 10; r <= Rows; r += 10) {
        grid.setCellValue(r, grid.columnCount(), CellValue::text(description(r).toStdString()));
    }
}

} // namespace

class tst_ReportEndToEnd : public QObject {
    Q_OBJECT

    PrintServer server_;
    bool serverUp_ = false;
    QString whyNot_;
    QString queueOutput_;

private slots:
    void initTestCase() {
        serverUp_ = server_.start(&whyNot_);
        if (serverUp_) {
            queueOutput_ = server_.addPdfQueue(QLatin1String(Queue));
        }
    }

    // The sample grid through the Qt device, read back from the PDF the printer produced.
    void sampleGridOnPaper_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("orientation");
        QTest::newRow("PDF printer") << QString::fromLatin1(QtPrinterDevice::PdfPrinterName) << 1;
        QTest::newRow("PDF printer, landscape") << QString::fromLatin1(QtPrinterDevice::PdfPrinterName) << 2;
        QTest::newRow("print server queue") << QString::fromLatin1(Queue) << 1;
    }

    void sampleGridOnPaper() {
        QFETCH(QString, printer);
        QFETCH(int, orientation);
        const bool queue = printer == QLatin1String(Queue);
        if (queue && !serverUp_) {
            if (qEnvironmentVariableIsSet("CI")) {
                QFAIL(qPrintable("print server did not start: " + whyNot_));
            }
            QSKIP(qPrintable("print server did not start: " + whyNot_));
        }
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        QtPrinterDevice device(documents.path());
        device.setJobName("Sample report");
        device.setPrinter({printer.toStdString()});
        device.printer().setOrientation(static_cast<std::int16_t>(orientation));
        zp::RecordingMessageBox messages;
        zp::test::NoDialogs dialogs;
        zp::modZorvanePrint module(device, messages, dialogs);
        zp::MemoryGrid grid;
        fillSampleGrid(grid);
        if (queue) {
            server_.clearOutput(queueOutput_);
        }

        const bool printed = module.printGridReport(grid, "Sample report");
        QVERIFY2(messages.messages().empty(), messages.messages().empty() ? "" : messages.messages()[0].text.c_str());
        QVERIFY(printed);
        QString file = zp::test::QtPrinterProbe::lastSavedFile(device.printer());
        if (queue) {
            file = queueOutput_;
            QVERIFY2(server_.waitForOutput(QLatin1String(Queue), file), qPrintable(server_.errorLog()));
        }

        const PdfFile pdf(file);
        const int pages = pdf.pageCount();
        QVERIFY2(pages >= 2, qPrintable(pdf.lastError()));
        const QRegularExpression header(QStringLiteral("^ *ID *Name +Phone Mobile +Phone +Email +Description *$"),
                                        QRegularExpression::MultilineOption);
        QString all;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdf.text(page);
            // The title and the captions on page 1 only (blanks, not \\s: counted matches overlap); a footer with its number on every page.
            QVERIFY2(text.count(header) == (page == 1 ? 1 : 0), qPrintable(text.left(800)));
            QCOMPARE(text.count(QStringLiteral("Sample report")), page == 1 ? 1 : 0);
            const QRegularExpression footer(QStringLiteral("^ *Page %1 *$").arg(page),
                                            QRegularExpression::MultilineOption);
            QVERIFY2(text.contains(footer), qPrintable(QStringLiteral("no footer on page %1").arg(page)));
            QCOMPARE(text.count(QStringLiteral("Page ")), 1);
            all += text + QLatin1Char('\n'); // each page ends in a form feed, not a line end
        }
        // Every row once, its cells on one line in display order; long descriptions shortened.
        // (The right-aligned number ends a point before the next cell's text, so the text
        // extraction may join the two.)
        for (int r = 1; r <= Rows; ++r) {
            QString row = QStringLiteral("^ *%1").arg(r);
            for (const QString& column : TextColumns) {
                row += (column == TextColumns.front() ? QStringLiteral(" *") : QStringLiteral(" +")) +
                       QRegularExpression::escape(column + ' ' + twoDigits(r));
            }
            row += r % 10 == 0 ? QStringLiteral(" +\\S[^\\n]*\\.\\.\\. *$") : QStringLiteral(" *$");
            const QRegularExpression line(row, QRegularExpression::MultilineOption);
            QVERIFY2(all.count(line) == 1, qPrintable(QStringLiteral("row %1").arg(r)));
        }
        QVERIFY(!all.contains(QStringLiteral("edge of its cell")));
    }
};

QTEST_MAIN(tst_ReportEndToEnd)
#include "tst_ReportEndToEnd.moc"
