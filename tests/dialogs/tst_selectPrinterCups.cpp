// End to end: the user picks a print server queue, landscape and three copies in the dialog, and
// the job that reaches the queue carries them.

#include "dialogs/PrintCommand.h"
#include "dialogs/PrinterDialog.h"
#include "dialogs/PrinterDialogFactory.h"
#include "platform/core/CellValue.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrintServer.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cups/cups.h>
#include <memory>
#include <optional>
#include <string>

using zp::PrinterDialog;

namespace {

// The copies of the last job of a queue, finished or not, as the print server reports them.
std::optional<int> lastJobCopies(const QString& queue) {
    // Passing 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes completed ones, so
    // a job that has already finished printing is still found.
    cups_job_t* jobs = nullptr;
    const QByteArray name = queue.toUtf8();
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    // Job ids grow, so the highest is the latest: ids 4, 9 and 7 give 9. A queue without jobs
    // leaves 0, which becomes the empty result below. The id is kept because the job array is
    // freed first.
    int id = 0;
    for (int i = 0; i < count; ++i)
        id = std::max(id, jobs[i].id);
    cupsFreeJobs(count, jobs);
    if (id == 0)
        return std::nullopt;

    // A second request is needed because cups_job_t has no field for copies. The job is named by
    // its URI, and the reply is limited to the one attribute wanted.
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "copies");
    // cupsDoRequest frees the request itself, so only the response is left to delete here.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response == nullptr)
        return std::nullopt;
    // Stays empty when the job carries no integer "copies" attribute, so callers cannot tell that
    // case from a queue without jobs.
    std::optional<int> copies;
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
        copies = ippGetInteger(a, 0);
    ippDelete(response);
    return copies;
}

} // namespace

class tst_selectPrinterCups final : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. Two queues keep their output paths for the printing test,
    // while the described default queue and the disabled one exist for their entries in the list.
    void initTestCase() {
        ZP_START_PRINT_SERVER(server_);
        officeOutput_ = server_.addPdfQueue("ZP_Office");
        plotterOutput_ = server_.addPdfQueue("ZP_Plotter");
        server_.addPdfQueue("ZP_Described");
        server_.describe("ZP_Described", "Colour laser, A4", "Room 12, second floor");
        server_.setDefault("ZP_Described");
        server_.addPdfQueue("ZP_Stopped");
        server_.disable("ZP_Stopped", "Out of paper");
    }

    void entriesSayWhatThePrinterIs_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("about"); // tooltip and accessible description; %1 the PDF folder
        QTest::newRow("description, location, default")
            << "ZP_Described"
            << "Colour laser, A4\nLocation: Room 12, second floor\nIdle\nDefault printer";
        QTest::newRow("stopped, saying why") << "ZP_Stopped"
                                             << "Stopped: Out of paper";
        QTest::newRow("idle") << "ZP_Office"
                              << "Idle";
        QTest::newRow("pdf printer") << "Save as PDF"
                                     << "Saves the report as a PDF file\nLocation: %1\nIdle";
    }

    void entriesSayWhatThePrinterIs() {
        QFETCH(QString, entry);
        QFETCH(QString, about);
        QTemporaryDir pdfFolder;
        QVERIFY(pdfFolder.isValid());
        if (about.contains(QLatin1String("%1")))
            about = about.arg(QDir::toNativeSeparators(pdfFolder.path()));
        zp::QtPrinterCatalog device(pdfFolder.path());
        zp::RecordingMessageBox messages;
        PrinterDialog dialog(device, messages);
        QString toolTip, described, shownText;
        QTimer::singleShot(0, [&] {
            auto* printers = dialog.findChild<QComboBox*>("cboPrinters");
            // The dialog opens at once; the server's printers come as it answers.
            const auto* status = dialog.findChild<QLabel*>("lblListingStatus");
            QTRY_VERIFY_WITH_TIMEOUT(status->text().isEmpty(), 10000);
            const int index = printers->findText(entry);
            if (index >= 0) {
                shownText = printers->itemText(index);
                toolTip = printers->itemData(index, Qt::ToolTipRole).toString();
                // As a screen reader finds the entry in the list.
                QAccessibleInterface* list = QAccessible::queryAccessibleInterface(printers->view());
                for (int i = 0; list != nullptr && i < list->childCount(); ++i)
                    if (QAccessibleInterface* item = list->child(i); item->text(QAccessible::Name) == entry)
                        described = item->text(QAccessible::Description);
            }
            dialog.done(QDialog::Rejected);
        });
        dialog.showModal();
        QCOMPARE(shownText, entry); // the entry's text stays the device name
        QCOMPARE(toolTip, about);
        QCOMPARE(described, about);
        QVERIFY(messages.messages().empty());
    }

    void landscapeThreeCopiesReachTheQueue() {
        QTemporaryDir pdfFolder;
        QVERIFY(pdfFolder.isValid());
        zp::QtPrinterCatalog device(pdfFolder.path());
        zp::RecordingMessageBox messages;
        zp::PrinterDialogFactory factory(device, messages);
        zp::PrintCommand module(device, messages, factory);
        zp::MemoryGrid grid;
        grid.addColumn("id", "ID");
        grid.addColumn("name", "Name");
        grid.setRowCount(4);
        for (std::int32_t row = 0; row < 4; ++row) {
            grid.setCellValue(row, 0, zp::CellValue::integer(row + 1));
            grid.setCellValue(row, 1, zp::CellValue::text("Record " + std::to_string(row + 1)));
        }
        server_.clearOutput(officeOutput_);
        server_.clearOutput(plotterOutput_);

        bool userActed = false;
        const auto user = [&](PrinterDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            userActed = true;
            auto* printers = dialog->findChild<QComboBox*>("cboPrinters");
            QTRY_VERIFY_WITH_TIMEOUT(printers->findText("ZP_Plotter") >= 0, 10000);
            const int plotter = printers->findText("ZP_Plotter");
            QVERIFY2(plotter >= 0, "the queue is not listed");
            QVERIFY(printers->findText("ZP_Office") >= 0);
            // Down from wherever the list starts (the current printer may be listed last).
            QTest::keyClick(printers, Qt::Key_Home);
            for (int i = 0; i < plotter; ++i)
                QTest::keyClick(printers, Qt::Key_Down);
            QCOMPARE(printers->currentText(), QStringLiteral("ZP_Plotter"));
            QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("optOrientation_1")),
                              Qt::LeftButton);
            auto* copies = dialog->findChild<QComboBox*>("cboCopies");
            QTest::keyClick(copies, Qt::Key_Down);
            QTest::keyClick(copies, Qt::Key_Down);
            QCOMPARE(copies->currentText(), QStringLiteral("3"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
        };
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<PrinterDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                qFatal("the printer selection dialog did not open");
            user(dialog);
            if (dialog->isVisible()) // a failed step above; do not leave the command hanging
                dialog->done(QDialog::Rejected);
        });
        const bool printed = module.printGrid(grid, "Landscape report");
        QVERIFY(userActed);
        for (const auto& m : messages.messages())
            qWarning("message: %s", m.text.c_str());
        QVERIFY(printed);
        QCOMPARE(QString::fromStdString(device.printer().deviceName()), QStringLiteral("ZP_Plotter"));

        QVERIFY2(server_.waitForOutput("ZP_Plotter", plotterOutput_), qPrintable(server_.errorLog()));
        zp::test::PdfFile pdf(plotterOutput_);
        QVERIFY2(pdf.pageCount() >= 1, qPrintable(pdf.lastError()));
        const QSizeF page = pdf.pageSize(1);
        QVERIFY2(page.width() > page.height(),
                 qPrintable(QString("page %1 x %2 pt").arg(page.width()).arg(page.height())));

        QCOMPARE(lastJobCopies("ZP_Plotter"), std::optional<int>(3));
        QVERIFY(!QFile::exists(officeOutput_));
        QCOMPARE(lastJobCopies("ZP_Office"), std::optional<int>());
    }

    // The dialog never waits for the print server: it opens at once (a bound for a functional
    // check only: a wait would be the 3-second listing budget) with "Save as PDF", says it is
    // looking, then says what became of the listing, naming the server; Print works meanwhile.
    void opensAtOnceWhateverTheServerDoes_data() {
        QTest::addColumn<bool>("running");    // stopped with SIGSTOP, else not running at all
        QTest::addColumn<QString>("finally"); // what the status line says at last; %1 the server
        // After 3 seconds; once the stalled request gives up (5 seconds), the listing's own words.
        QTest::newRow("stopped") << true << "%1 did not answer within ";
        QTest::newRow("absent") << false << "No print server is running at %1.";
    }
    void opensAtOnceWhateverTheServerDoes() {
        QFETCH(bool, running);
        QFETCH(QString, finally);
        finally = finally.arg(server_.socketPath());
        QTemporaryDir pdfFolder;
        QVERIFY(pdfFolder.isValid());
        if (running)
            server_.pause();
        else
            server_.stop();
        struct Restore {
            zp::test::PrintServer& server;
            bool running;
            ~Restore() {
                if (running)
                    server.resume();
                else
                    server.start(nullptr);
            }
        } restore{server_, running};

        zp::QtPrinterCatalog device(pdfFolder.path());
        zp::RecordingMessageBox messages;
        PrinterDialog dialog(device, messages);
        QElapsedTimer clock;
        qint64 shownAfterMs = -1;
        QStringList listed;
        QString looking, status;
        QTimer::singleShot(0, &dialog, [&] {
            // Closed whatever the checks below find, so that a failure cannot hang the test.
            struct Close {
                PrinterDialog& dialog;
                ~Close() {
                    if (dialog.isVisible())
                        dialog.done(QDialog::Rejected);
                }
            } close{dialog};
            shownAfterMs = clock.elapsed();
            auto* printers = dialog.findChild<QComboBox*>("cboPrinters");
            const auto* line = dialog.findChild<QLabel*>("lblListingStatus");
            for (int i = 0; i < printers->count(); ++i)
                listed << printers->itemText(i);
            looking = line->text();
            QTRY_VERIFY_WITH_TIMEOUT(line->text().contains(finally), 10000);
            status = line->text();
            printers->setCurrentIndex(printers->findText(QStringLiteral("Save as PDF")));
            QTest::mouseClick(dialog.findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
        });
        clock.start();
        dialog.showModal();
        QVERIFY2(shownAfterMs >= 0 && shownAfterMs < 500, qPrintable(QString::number(shownAfterMs)));
        QCOMPARE(listed, QStringList{QStringLiteral("Save as PDF")});
        if (running)
            QCOMPARE(looking, QStringLiteral("Looking for printers on %1...").arg(server_.socketPath()));
        QVERIFY2(status.contains(finally), qPrintable(status));
        QVERIFY(dialog.printRequested());
        QVERIFY(messages.messages().empty()); // no message box, before or after
    }

    // A server that answers late: its printers join the list, and the line goes.
    void serversPrintersAppearWhenItAnswers() {
        QTemporaryDir pdfFolder;
        QVERIFY(pdfFolder.isValid());
        server_.pause();
        QTimer::singleShot(700, [this] { server_.resume(); });
        zp::QtPrinterCatalog device(pdfFolder.path());
        zp::RecordingMessageBox messages;
        PrinterDialog dialog(device, messages);
        QStringList before;
        bool appeared = false, lineGone = false;
        QTimer::singleShot(0, &dialog, [&] {
            struct Close {
                PrinterDialog& dialog;
                ~Close() {
                    if (dialog.isVisible())
                        dialog.done(QDialog::Rejected);
                }
            } close{dialog};
            auto* printers = dialog.findChild<QComboBox*>("cboPrinters");
            for (int i = 0; i < printers->count(); ++i)
                before << printers->itemText(i);
            QTRY_VERIFY_WITH_TIMEOUT(printers->findText(QStringLiteral("ZP_Office")) >= 0, 10000);
            appeared = true;
            QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QLabel*>("lblListingStatus")->text().isEmpty(), 10000);
            lineGone = true;
        });
        dialog.showModal();
        server_.resume();
        QCOMPARE(before, QStringList{QStringLiteral("Save as PDF")});
        QVERIFY(appeared);
        QVERIFY(lineGone);
        QVERIFY(messages.messages().empty());
    }

private:
    zp::test::PrintServer server_;
    QString officeOutput_;
    QString plotterOutput_;
};

QTEST_MAIN(tst_selectPrinterCups)
#include "tst_selectPrinterCups.moc"
