#include "platform/core/Failure.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/printserver/CupsConnection.h"
#include "platform/printserver/CupsTestSeam.h"
#include "tests/support/PageByPage.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrintServer.h"
#include "tests/support/QtPrinterProbe.h"
#include "tests/support/Watchdog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <cups/cups.h>
#include <memory>
#include <thread>

using namespace zp;
using test_seam::CupsStep;
using zp::test::PdfFile;
using zp::test::PrintServer;

Q_DECLARE_METATYPE(CupsStep)

namespace {

constexpr const char* Queue = "stalling";
constexpr const char* Printing = "printing";

// Enough pages that the document outgrows the socket's buffers, so that a server stopped while
// the data goes out stalls the writing itself, not only the answer after it.
void drawLongDocument(Printer& p) {
    test::PageByPage pages(p);
    for (int page = 0; page < 120; ++page) {
        for (int line = 0; line < 45; ++line)
            pages.drawText(0, float(line * 300),
                           "Line " + std::to_string(page * 100 + line) +
                               " of a long document that fills its pages");
        pages.newPage();
    }
}

// The job's attributes as the server keeps them, asked on a connection of our own; null when
// they cannot be read.
std::unique_ptr<ipp_t, void (*)(ipp_t*)> jobOnServer(int jobId) {
    std::unique_ptr<ipp_t, void (*)(ipp_t*)> none(nullptr, &ippDelete);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                5000, nullptr);
    if (!http)
        return none;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    std::unique_ptr<ipp_t, void (*)(ipp_t*)> response(cupsDoRequest(http, request, "/"), &ippDelete);
    httpClose(http);
    return response;
}

int jobStateOnServer(int jobId) {
    const auto job = jobOnServer(jobId);
    ipp_attribute_t* a = job ? ippFindAttribute(job.get(), "job-state", IPP_TAG_ENUM) : nullptr;
    return a ? ippGetInteger(a, 0) : 0;
}

QString jobNameOnServer(int jobId) {
    const auto job = jobOnServer(jobId);
    ipp_attribute_t* a = job ? ippFindAttribute(job.get(), "job-name", IPP_TAG_NAME) : nullptr;
    return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
}

int jobCopiesOnServer(int jobId) {
    const auto job = jobOnServer(jobId);
    ipp_attribute_t* a = job ? ippFindAttribute(job.get(), "copies", IPP_TAG_INTEGER) : nullptr;
    return a ? ippGetInteger(a, 0) : 0;
}

QStringList names(const std::vector<PrinterInfo>& printers) {
    QStringList result;
    for (const PrinterInfo& p : printers)
        result << QString::fromStdString(p.deviceName);
    return result;
}

int jobIdIn(const QString& description) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("job (\\d+)")).match(description);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// How ending the document failed; number 0 when it did not. The hook is removed before
// anything else happens, so that what the test does next is not stalled by it.
struct Ending {
    int number = 0;
    QString description;
};

Ending endDocument(Printer& printer) {
    Ending ending;
    try {
        printer.finish();
    } catch (const Failure& f) {
        ending = {f.number(), QString::fromStdString(f.description())};
    }
    test_seam::setCupsStepHook({});
    qInfo("%s", qPrintable(ending.description));
    return ending;
}

struct HookReset {
    ~HookReset() { test_seam::setCupsStepHook({}); }
};

} // namespace

// A print server that stalls or dies while a job is being sent: the job the user is told failed
// must not print behind their back, and the message must say whether it was cancelled.
class CupsSubmissionTest final : public QObject {
    Q_OBJECT

    PrintServer server_;
    QTemporaryDir docs_;
    QString printedOut_;

private slots:
    void initTestCase() {
        QVERIFY(docs_.isValid());
        ZP_START_PRINT_SERVER(server_);
        server_.addPdfQueue(QLatin1String(Queue));
        // Held jobs: what happens to a job is up to the submission and its cancel, never a race
        // with the filters printing it meanwhile.
        server_.disable(QLatin1String(Queue));
        printedOut_ = server_.addPdfQueue(QLatin1String(Printing));
    }

    // What the server makes of the job: its name is the title, cut between characters as the
    // title rule cuts it (200 bytes, within IPP's 255), and landscape turns the page a quarter anticlockwise
    // (not the reverse landscape's clockwise turn). The text stands one inch from the printable area's left
    // and two inches from its top; the generic driver's margins are 18 pt left and right, 36 pt top and
    // bottom. Turned onto the portrait paper, landscape's (x, y) is (y, 842 - x).
    void jobAsTheServerShowsIt_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("jobName");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QPointF>("textAt"); // top-left of "Second" on page 2 of the printed paper
        const QString longTitle = QString(198, QLatin1Char('x')) + QString::fromUtf8("\u00e9\u00e9\u00e9");
        QTest::newRow("portrait, plain title") << "Quarterly"
                                               << "Quarterly" << 1 << QPointF(90, 180);
        QTest::newRow("landscape, long title cut between characters")
            << longTitle << QString(198, QLatin1Char('x')) + QString::fromUtf8("\u00e9") << 2
            << QPointF(162, 700);
    }

    void jobAsTheServerShowsIt() {
        QFETCH(QString, title);
        QFETCH(QString, jobName);
        QFETCH(int, orientation);
        QFETCH(QPointF, textAt);
        QtPrinterCatalog device(docs_.path());
        device.setJobName(title.toStdString());
        device.setPrinter({Printing});
        QtPrinter& p = device.printer();
        p.setOrientation(std::int16_t(orientation));
        server_.clearOutput(printedOut_);
        test::PageByPage(p).drawText(0, 0, "Page one").newPage();
        test::renderText(p, 1440, 2880, "Second page text");
        p.finish();
        const int jobId = test::QtPrinterProbe::lastJobId(p);
        QCOMPARE(jobNameOnServer(jobId), jobName);
        QVERIFY2(server_.waitForOutput(QLatin1String(Printing), printedOut_), qPrintable(server_.errorLog()));
        const QList<PdfFile::Word> words = PdfFile(printedOut_).words(2);
        QVERIFY(!words.isEmpty());
        QCOMPARE(words.front().text, QStringLiteral("Second"));
        const QPointF at = words.front().box.topLeft();
        qInfo("\"Second\" at %.1f, %.1f, %.1f x %.1f", at.x(), at.y(), words.front().box.width(),
              words.front().box.height());
        QVERIFY2(qAbs(at.x() - textAt.x()) < 2 && qAbs(at.y() - textAt.y()) < 2,
                 qPrintable(QStringLiteral("at %1, %2").arg(at.x()).arg(at.y())));
    }

    // Copies go to the server as the job's own attribute, up to the most a printer takes (the
    // dialog offers one to nine; the library and the table program pass what their caller asks).
    void copiesAsTheServerKeepsThem_data() {
        QTest::addColumn<int>("copies");
        QTest::newRow("one") << 1;
        QTest::newRow("the most a printer takes") << int(MaxCopies);
    }

    void copiesAsTheServerKeepsThem() {
        QFETCH(int, copies);
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({Queue});
        device.printer().setCopies(std::int16_t(copies));
        test::renderText(device.printer(), 0, 0, "Copies");
        device.printer().finish();
        const int jobId = test::QtPrinterProbe::lastJobId(device.printer());
        QCOMPARE(jobCopiesOnServer(jobId), copies);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, Queue, jobId, 0); // held: nothing printed
    }

    // The cancel is answered at once (0), only after its own timeout (ms), or not at all (-1).
    void stalledServer_data() {
        QTest::addColumn<CupsStep>("stalledAt");
        QTest::addColumn<int>("cancelAnsweredAfterMs");
        QTest::newRow("start of the document") << CupsStep::StartDocument << 0;
        QTest::newRow("document data") << CupsStep::SendData << 0;
        QTest::newRow("end of the document") << CupsStep::FinishDocument << 0;
        QTest::newRow("job state read") << CupsStep::ReadJobState << 0;
        QTest::newRow("end of the document, cancel unanswered") << CupsStep::FinishDocument << -1;
        QTest::newRow("end of the document, cancel answered late")
            << CupsStep::FinishDocument << int(CupsConnection::CancelTimeouts.ioSeconds * 1000) + 1500;
    }

    void stalledServer() {
        QFETCH(CupsStep, stalledAt);
        QFETCH(int, cancelAnsweredAfterMs);
        const bool cancelled = cancelAnsweredAfterMs == 0;
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({Queue});
        drawLongDocument(device.printer());
        const HookReset resetHook;
        std::thread lateAnswer;
        test_seam::setCupsStepHook([&](CupsStep step, int) {
            if (step == stalledAt)
                server_.pause();
            else if (step == CupsStep::CancelJob && cancelAnsweredAfterMs == 0)
                server_.resume();
            else if (step == CupsStep::CancelJob && cancelAnsweredAfterMs > 0)
                lateAnswer = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(cancelAnsweredAfterMs));
                    server_.resume();
                });
        });
        Ending ending;
        bool stuck = false;
        {
            // Stalled at one step and its cancel: some 10 s in all when each wait is bounded.
            const test::Watchdog watchdog(std::chrono::seconds(30), [this] { server_.resume(); });
            ending = endDocument(device.printer());
            stuck = watchdog.fired();
        }
        const auto& [number, description] = ending;
        if (lateAnswer.joinable())
            lateAnswer.join();
        server_.resume();
        QVERIFY2(!stuck, "the stalled job was not abandoned within 30 s (the request timeout)");
        QCOMPARE(number, 482);
        QVERIFY2(!description.contains(QLatin1String("did not accept")), qPrintable(description));
        QVERIFY2(description.contains(QLatin1String("did not answer")), qPrintable(description));
        const int jobId = jobIdIn(description);
        QVERIFY2(jobId > 0, qPrintable(description));
        QVERIFY(!test::QtPrinterProbe::hasDocument(device.printer()));
        if (cancelled) {
            QVERIFY2(description.endsWith(QLatin1String("was cancelled and will not print")),
                     qPrintable(description));
            QCOMPARE(jobStateOnServer(jobId), int(IPP_JSTATE_CANCELED));
            QCOMPARE(server_.activeJobs(QLatin1String(Queue)), 0);
        } else {
            QVERIFY2(description.endsWith(QLatin1String("may still print")), qPrintable(description));
            // The server resumed with the whole document: the user was warned it may print.
            cupsCancelJob2(CUPS_HTTP_DEFAULT, Queue, jobId, 0);
        }
    }

    // A server that takes connections but never answers: the printers can still be listed, with
    // what is known and why the rest is missing; once it answers again its queues come back and
    // the default is found as before.
    void stalledServerListing() {
        server_.setDefault(QLatin1String(Queue));
        server_.pause();
        std::vector<PrinterInfo> listed;
        std::string why;
        std::string current;
        {
            QtPrinterCatalog device(docs_.path());
            listed = device.printers();
            why = device.printersIncompleteReason();
            current = device.printer().deviceName();
            QCOMPARE(device.printers(), listed); // asked again, not waited for again
        }
        server_.resume();
        qInfo("%s", why.c_str());
        QCOMPARE(names(listed), QStringList{QtPrinterCatalog::PdfPrinterName});
        QCOMPARE(current, std::string(QtPrinterCatalog::PdfPrinterName));
        QVERIFY2(QString::fromStdString(why).contains(QLatin1String("did not answer")), why.c_str());
        QVERIFY2(QString::fromStdString(why).contains(QLatin1String("Save as PDF")), why.c_str());

        QtPrinterCatalog device(docs_.path());
        QCOMPARE(device.printer().deviceName(), std::string(Queue));
        QTRY_VERIFY_WITH_TIMEOUT(names(device.printers()).contains(QLatin1String(Queue)), 20000);
        QCOMPARE(device.printersIncompleteReason(), std::string());
    }

    // The server drops a job it has taken: cancelled by someone else before the state is read,
    // its queue deleted before the end of the document, or aborted by the server as soon as it
    // printed it (read as such, or found aborted when the cancel after a stalled read is refused).
    // Never reported as sent.
    void serverDropsTheJob_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("inDescription");
        QTest::newRow("cancelled before the state read") << "cancelled"
                                                         << "did not accept the job: the job was cancelled";
        QTest::newRow("queue deleted before the end of the document") << "deleted"
                                                                      << "will not print";
        QTest::newRow("aborted right after it was taken") << "aborted"
                                                          << "did not accept the job: the job was aborted";
        QTest::newRow("aborted, state read stalled, cancel refused") << "aborted, read stalled"
                                                                     << "was cancelled and will not print";
    }

    void serverDropsTheJob() {
        QFETCH(QString, how);
        QFETCH(QString, inDescription);
        const QString queue = QStringLiteral("dropping");
        const bool aborting = how.startsWith(QLatin1String("aborted"));
        if (aborting) {
            server_.addAbortingQueue(queue);
        } else {
            server_.addPdfQueue(queue);
            server_.disable(queue);
        }
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({queue.toStdString()});
        test::renderText(device.printer(), 0, 0, "Dropped");
        const HookReset resetHook;
        bool wasAborted = false;
        test_seam::setCupsStepHook([&](CupsStep step, int jobId) {
            if (how == QLatin1String("deleted") && step == CupsStep::FinishDocument)
                server_.remove(queue);
            if (step == CupsStep::CancelJob)
                server_.resume();
            if (step != CupsStep::ReadJobState)
                return;
            if (how == QLatin1String("cancelled"))
                cupsCancelJob2(CUPS_HTTP_DEFAULT, "dropping", jobId, 0);
            if (aborting) {
                QDeadlineTimer deadline(20000);
                while (!(wasAborted = jobStateOnServer(jobId) == IPP_JSTATE_ABORTED) &&
                       !deadline.hasExpired())
                    QThread::msleep(50);
            }
            if (how == QLatin1String("aborted, read stalled"))
                server_.pause();
        });
        const auto [number, description] = endDocument(device.printer());
        server_.resume();
        if (how != QLatin1String("deleted"))
            server_.remove(queue);
        if (aborting)
            QVERIFY2(wasAborted, qPrintable(server_.errorLog()));
        QCOMPARE(number, 482);
        QVERIFY2(description.contains(inDescription), qPrintable(description));
        QVERIFY2(!description.contains(QLatin1String("may still print")), qPrintable(description));
    }

    // A server that stalls at job creation: the user waits the connection's bound, not libcups'
    // minutes, and no job exists that could print.
    void stalledJobCreation() {
        const QString queue = QStringLiteral("creating");
        server_.addPdfQueue(queue);
        server_.disable(queue);
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({queue.toStdString()});
        test::renderText(device.printer(), 0, 0, "Never created");
        const HookReset resetHook;
        test_seam::setCupsStepHook([&](CupsStep step, int) {
            if (step == CupsStep::CreateJob)
                server_.pause();
        });
        QElapsedTimer waited;
        waited.start();
        Ending ending;
        bool stuck = false;
        {
            const test::Watchdog watchdog(std::chrono::seconds(20), [this] { server_.resume(); });
            ending = endDocument(device.printer());
            stuck = watchdog.fired();
        }
        const auto& [number, description] = ending;
        const qint64 ms = waited.elapsed();
        server_.resume();
        if (stuck)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, "creating", CUPS_JOBID_ALL, 0);
        QVERIFY2(!stuck, "the stalled job creation was not abandoned within 20 s (the request timeout)");
        qInfo("job creation stalled for %lld ms", ms);
        QCOMPARE(number, 482);
        QVERIFY2(description.contains(QLatin1String("did not accept the job")), qPrintable(description));
        QVERIFY2(description.contains(QLatin1String("did not answer within 5 seconds")),
                 qPrintable(description));
        QVERIFY2(double(ms) < 3 * 1000 * CupsConnection::IoTimeoutSeconds, qPrintable(QString::number(ms)));
        QVERIFY(!test::QtPrinterProbe::hasDocument(device.printer()));
        // The server may create the request's job once it wakes; with no document it prints nothing.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, "creating", CUPS_JOBID_ALL, 0);
    }

    // A server that dies mid-job: the reason is the system's own, not a later "Bad file
    // descriptor" from using the broken connection.
    void killedServer() {
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({Queue});
        drawLongDocument(device.printer());
        const HookReset resetHook;
        test_seam::setCupsStepHook([&](CupsStep step, int) {
            if (step == CupsStep::SendData)
                server_.kill();
        });
        const QString description = endDocument(device.printer()).description;
        QString whyNot;
        QVERIFY2(server_.start(&whyNot), qPrintable(whyNot));
        QVERIFY2(description.endsWith(QLatin1String("may still print")), qPrintable(description));
        QVERIFY2(jobIdIn(description) > 0, qPrintable(description));
        QVERIFY2(!description.contains(QLatin1String("Bad file descriptor")), qPrintable(description));
        QVERIFY2(!description.contains(QLatin1String("Success")), qPrintable(description));
    }
};

QTEST_MAIN(CupsSubmissionTest)
#include "tst_CupsSubmission.moc"
