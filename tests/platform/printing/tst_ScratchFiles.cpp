#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/printing/QtPrinterDevice.h"
#include "platform/printing/ScratchFiles.h"

using zp::QtPrinterDevice;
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
        const QStringList stale{".zorvaneprint-" + dead + "-0badf00d.part", "zorvaneprint-" + dead + "-Ab12Cd.ops",
                                "zorvaneprint-" + dead + "-Ab12Cd.pdf"};
        const QStringList kept{".zorvaneprint-" + alive + "-0badf00d.part", // a live process's
                               "zorvaneprint-" + dead + "-Held01.ops",      // held by someone
                               "zorvaneprint-" + dead + "-Ab12Cd.txt",      // not ours
                               "zorvaneprint-notes.pdf", "Report.pdf"};
        for (const QString& name : stale + kept)
            touch(folder.filePath(name));
        QFile target(folder.filePath(QStringLiteral("Report.pdf")));
        const QString link = ".zorvaneprint-" + dead + "-0000beef.part";
        QVERIFY(QFile::link(target.fileName(), folder.filePath(link)));
        const int held = ::open(QFile::encodeName(folder.filePath(kept[1])).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);

        QCOMPARE(ScratchFiles::removeStale(folder.path(), ScratchFiles::Folder::PdfPrinter), 1);
        QCOMPARE(ScratchFiles::removeStale(folder.path(), ScratchFiles::Folder::Temporary), 2);
        ::close(held);
        QStringList expected = kept + QStringList{link};
        expected.sort();
        QCOMPARE(filesIn(folder.path()), expected);
        QVERIFY(QFileInfo::exists(target.fileName())); // the link's target is untouched
    }

    // A new device clears the temporary folder and its PDF folder, but never the files of a
    // document that is still being drawn.
    void aNewDeviceClearsUpButNotADocumentInProgress() {
        QTemporaryDir temp, docs;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString dead = QString::number(deadProcess());
        touch(temp.filePath("zorvaneprint-" + dead + "-Ab12Cd.ops"));
        touch(docs.filePath(".zorvaneprint-" + dead + "-0badf00d.part"));
        QtPrinterDevice drawing(docs.path());
        QCOMPARE(filesIn(temp.path()), QStringList());
        QCOMPARE(filesIn(docs.path()), QStringList());

        drawing.setJobName("Report");
        drawing.printer().setCopies(2); // copies are journalled in the temporary folder
        drawing.printer().drawText(0, 0, "In progress", {});
        const QtPrinterDevice next(docs.path());
        drawing.printer().finish();
        qputenv("TMPDIR", savedTmp);
        QCOMPARE(filesIn(docs.path()), QStringList{"Report.pdf"});
        QCOMPARE(filesIn(temp.path()), QStringList());
    }
};

QTEST_MAIN(ScratchFilesTest)
#include "tst_ScratchFiles.moc"
