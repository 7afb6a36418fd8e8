#include "platform/core/Failure.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "tests/support/PageByPage.h"
#include "tests/support/PrintServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sched.h>
#include <sys/mount.h>

using namespace zp;

namespace {

// A report of many pages of text, far more than the small file system below can hold.
void drawManyPages(Printer& p) {
    test::PageByPage pages(p);
    for (int page = 0; page < 150; ++page) {
        for (int line = 0; line < 45; ++line)
            pages.drawText(0, float(line * 300),
                           "Line " + std::to_string(page * 100 + line) +
                               " of a report that does not fit on the disk");
        pages.newPage();
    }
}

} // namespace

// A full disk: the failure names the file and keeps the system's reason. The disk is a small
// tmpfs mounted in a mount namespace of this test's own, so nothing outside the test sees it;
// that needs root (which CI has), the test is skipped otherwise.
class FullDiskTest final : public QObject {
    Q_OBJECT

    QTemporaryDir base_;
    QString full_;
    zp::test::PrintServer server_;

private slots:
    void initTestCase() {
        QVERIFY(base_.isValid());
        if (::unshare(CLONE_NEWNS) != 0)
            QSKIP("a private mount namespace needs root");
        QCOMPARE(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        full_ = base_.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkdir(full_));
        QCOMPARE(::mount("zp-full", QFile::encodeName(full_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                         "size=64k,mode=0777"),
                 0);
    }

    void cleanupTestCase() {
        if (!full_.isEmpty())
            ::umount2(QFile::encodeName(full_).constData(), MNT_DETACH);
    }

    // "hidden name": a system where the Documents folder cannot hold unnamed files (no /proc to
    // name them by), so the document is written under a hidden name that must not stay behind.
    void pdfOnAFullDisk_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("where"); // "documents", "hidden name" or "queue"
        QTest::newRow("one copy") << 1 << "documents";
        QTest::newRow("three copies") << 3 << "documents";
        QTest::newRow("one copy, written under a hidden name") << 1 << "hidden name";
        QTest::newRow("a print server queue, full temporary folder") << 1 << "queue";
    }

    void pdfOnAFullDisk() {
        QFETCH(int, copies);
        QFETCH(QString, where);
        const bool queue = where == QLatin1String("queue");
        if (queue && !server_.isRunning()) {
            ZP_START_OR_SKIP(server_, "print server");
            server_.addPdfQueue(QStringLiteral("full"));
        }
        const QByteArray tmp = qgetenv("TMPDIR");
        const bool fullTemporary = queue;
        const QString docs = fullTemporary ? base_.filePath(QStringLiteral("docs")) : full_;
        if (fullTemporary)
            qputenv("TMPDIR", QFile::encodeName(full_));
        struct ProcHidden {
            bool hidden = false;
            ~ProcHidden() {
                if (hidden)
                    ::umount2("/proc", MNT_DETACH);
            }
        } proc;
        if (where == QLatin1String("hidden name")) {
            QCOMPARE(::mount("zp-noproc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV, "size=4k"), 0);
            proc.hidden = true;
        }
        QString description;
        int number = 0;
        {
            QtPrinterCatalog device(docs);
            device.setJobName("Full");
            if (queue)
                device.setPrinter({"full"});
            device.printer().setCopies(std::int16_t(copies));
            try {
                drawManyPages(device.printer());
                device.printer().finish();
            } catch (const Failure& f) {
                description = QString::fromStdString(f.description());
                number = f.number();
            }
        }
        qputenv("TMPDIR", tmp);
        if (proc.hidden)
            proc.hidden = ::umount2("/proc", MNT_DETACH) != 0;
        qInfo("%s", qPrintable(description));
        QCOMPARE(number, 75);
        QVERIFY2(description.contains(QLatin1String("No space left on device")), qPrintable(description));
        QVERIFY2(description.contains(full_), qPrintable(description));
        QVERIFY(QDir(full_).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(FullDiskTest)
#include "tst_FullDisk.moc"
