#include "platform/devices/QtPrinterCatalog.h"
#include "platform/files/ScratchFiles.h"
#include "platform/files/ScratchFolder.h"
#include "tests/support/PageByPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using zp::QtPrinterCatalog;
using zp::ScratchFiles;

namespace {

// The id of a process that has ended and been reaped.
pid_t deadProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("partial");
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// A process killed mid-print leaves its partial files; the next run removes them, and only them.
class ScratchFilesTest final : public QObject {
    Q_OBJECT

private slots:
    void removesWhatDeadProcessesLeft() {
        QTemporaryDir folder;
        const QString dead = QString::number(deadProcess());
        const QString alive = QString::number(::getpid());
        const QStringList stale{".zorvaneprint-" + dead + "-0badf00d.part",
                                "zorvaneprint-" + dead + "-Ab12Cd.pdf"};
        const QStringList kept{".zorvaneprint-" + alive + "-0badf00d.part", // a live process's
                               "zorvaneprint-" + dead + "-Held01.pdf",      // held by someone
                               "zorvaneprint-" + dead + "-Ab12Cd.txt",      // not ours
                               "zorvaneprint-notes.pdf", "Report.pdf"};
        for (const QString& name : stale + kept)
            touch(folder.filePath(name));
        QFile target(folder.filePath(QStringLiteral("Report.pdf")));
        const QString link = ".zorvaneprint-" + dead + "-0000beef.part";
        QVERIFY(QFile::link(target.fileName(), folder.filePath(link)));
        const int held =
            ::open(QFile::encodeName(folder.filePath(kept[1])).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        // Runs' own folders (ScratchFolder) go with what they hold, but only a dead run's that
        // nobody holds; a link in one is removed itself.
        const QString staleFolder = "zorvaneprint-table-" + dead + "-Ab12Cd";
        const QStringList keptFolders{"zorvaneprint-table-" + alive + "-Ab12Cd",
                                      "zorvaneprint-table-" + dead + "-Held02", "zorvaneprint-table-notes",
                                      "zorvaneprint-" + dead + "-Ab12Cd.pdf.d"};
        for (const QString& name : QStringList{staleFolder} + keptFolders) {
            QVERIFY(QDir(folder.path()).mkdir(name));
            touch(folder.filePath(name + "/report.pdf"));
        }
        QVERIFY(QFile::link(target.fileName(), folder.filePath(staleFolder + "/link.pdf")));
        const int heldFolder = ::open(QFile::encodeName(folder.filePath(keptFolders[1])).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(heldFolder >= 0);
        QCOMPARE(::flock(heldFolder, LOCK_EX), 0);

        QCOMPARE(ScratchFiles::removeStale(folder.path(), ScratchFiles::Folder::PdfPrinter), 1);
        QCOMPARE(ScratchFiles::removeStale(folder.path(), ScratchFiles::Folder::Temporary), 2);
        ::close(held);
        ::close(heldFolder);
        QStringList expected = kept + QStringList{link};
        expected.sort();
        QCOMPARE(filesIn(folder.path()), expected);
        QVERIFY(QFileInfo::exists(target.fileName())); // the link's target is untouched
        QStringList expectedFolders = keptFolders;
        expectedFolders.sort();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 expectedFolders);
        for (const QString& name : keptFolders)
            QVERIFY(QFileInfo::exists(folder.filePath(name + "/report.pdf")));
    }

    // A run's own folder is there, held, while it lives and gone with what it holds after it.
    void aRunsFolderGoesWithItsFiles() {
        QTemporaryDir temp;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        QString made;
        {
            const zp::ScratchFolder scratch("table");
            made = scratch.path();
            QVERIFY2(QFileInfo(made).fileName().startsWith("zorvaneprint-table-" +
                                                           QString::number(::getpid()) + "-"),
                     qPrintable(made));
            touch(scratch.filePath(QStringLiteral("report.pdf")));
            QCOMPARE(ScratchFiles::removeStale(temp.path(), ScratchFiles::Folder::Temporary), 0);
            QVERIFY(QFileInfo(scratch.filePath(QStringLiteral("report.pdf"))).isFile());
        }
        qputenv("TMPDIR", savedTmp);
        QVERIFY(!QFileInfo::exists(made));
    }

    // A new device clears the temporary folder and its PDF folder, but never the files of a
    // document that is still being drawn.
    void aNewDeviceClearsUpButNotADocumentInProgress() {
        QTemporaryDir temp, docs;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString dead = QString::number(deadProcess());
        touch(temp.filePath("zorvaneprint-" + dead + "-Ab12Cd.pdf"));
        touch(docs.filePath(".zorvaneprint-" + dead + "-0badf00d.part"));
        QtPrinterCatalog drawing(docs.path());
        QCOMPARE(filesIn(temp.path()), QStringList());
        QCOMPARE(filesIn(docs.path()), QStringList());

        drawing.setJobName("Report");
        drawing.printer().setCopies(2); // copies are journalled in the temporary folder
        zp::test::renderText(drawing.printer(), 0, 0, "In progress");
        const QtPrinterCatalog next(docs.path());
        drawing.printer().finish();
        qputenv("TMPDIR", savedTmp);
        QCOMPARE(filesIn(docs.path()), QStringList{"Report.pdf"});
        QCOMPARE(filesIn(temp.path()), QStringList());
    }
};

QTEST_MAIN(ScratchFilesTest)
#include "tst_ScratchFiles.moc"
