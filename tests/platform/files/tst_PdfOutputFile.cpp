#include "platform/core/Failure.h"
#include "platform/files/PdfOutputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using zp::PdfFileExisting;
using zp::PdfOutputFile;

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class tst_PdfOutputFile : public QObject {
    Q_OBJECT

private slots:
    // commitAs names the file exactly; a file of that name that exists by then (made after any
    // check the caller did) stays untouched unless Replace, and nothing half-written remains.
    void commitAs_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<PdfFileExisting>("existing");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("fails");
        QTest::newRow("new name") << false << PdfFileExisting::Refuse << QByteArray("new") << false;
        QTest::newRow("taken, refused") << true << PdfFileExisting::Refuse << QByteArray("old") << true;
        QTest::newRow("taken, replaced") << true << PdfFileExisting::Replace << QByteArray("new") << false;
        QTest::newRow("new name, replace allowed")
            << false << PdfFileExisting::Replace << QByteArray("new") << false;
    }
    void commitAs() {
        QFETCH(bool, exists);
        QFETCH(PdfFileExisting, existing);
        QFETCH(QByteArray, after);
        QFETCH(bool, fails);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        {
            PdfOutputFile out(dir.path());
            out.device().write("new");
            if (exists) {
                QFile old(target);
                QVERIFY(old.open(QIODevice::WriteOnly));
                old.write("old");
            }
            try {
                QCOMPARE(out.commitAs(QStringLiteral("report.pdf"), existing), target);
                QVERIFY(!fails);
            } catch (const zp::Failure& failure) {
                QVERIFY2(fails, failure.what());
                QCOMPARE(failure.number(), 75);
                QVERIFY2(
                    QString::fromStdString(failure.description()).contains(QStringLiteral("File exists")),
                    failure.what());
            }
        }
        QCOMPARE(contents(target), after);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("report.pdf")});
    }

    // Replace swaps only a regular file (or a link's own entry): a device node or a pipe under
    // the name stays what it is, and the commit fails saying why. Made here, never a system path.
    void replaceTakesOnlyRegularFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("character device") << "device";
    }
    void replaceTakesOnlyRegularFiles() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        const QByteArray name = QFile::encodeName(target);
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("a device node needs root");
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0); // as /dev/null
        }
        {
            PdfOutputFile out(dir.path());
            out.device().write("new");
            try {
                out.commitAs(QStringLiteral("report.pdf"), PdfFileExisting::Replace);
                QFAIL("replaced a special file");
            } catch (const zp::Failure& failure) {
                QCOMPARE(failure.number(), 75);
                QVERIFY2(QString::fromStdString(failure.description())
                             .endsWith(QStringLiteral("only a regular file is replaced")),
                         failure.what());
            }
        }
        struct stat st {};
        QCOMPARE(::lstat(name.constData(), &st), 0);
        QVERIFY(kind == QLatin1String("pipe") ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("report.pdf")});
    }

    // A symbolic link under the name is replaced itself, by a file with a new file's own mode:
    // neither the link's target nor its mode is taken.
    void replaceTakesALinksOwnEntry() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.pdf"));
        QFile other(elsewhere);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("kept") == 4);
        other.close();
        QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0600), 0);
        QVERIFY(QFile::link(elsewhere, target));
        const mode_t mask = ::umask(022);
        ::umask(mask);
        {
            PdfOutputFile out(dir.path());
            out.device().write("new");
            out.commitAs(QStringLiteral("report.pdf"), PdfFileExisting::Replace);
        }
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_mode & 07777, mode_t(0644 & ~mask));
        QCOMPARE(contents(target), QByteArray("new"));
        QCOMPARE(contents(elsewhere), QByteArray("kept"));
        QCOMPARE(::stat(QFile::encodeName(elsewhere).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    // A replace that fails at the very rename (a name the file system cannot hold) fails with
    // the system's reason and leaves no hidden partial file behind.
    void replaceFailingAtTheRenameLeavesNothing() {
        QTemporaryDir dir;
        const QString tooLong = QString(300, QLatin1Char('x')) + QStringLiteral(".pdf");
        {
            PdfOutputFile out(dir.path());
            out.device().write("new");
            try {
                out.commitAs(tooLong, PdfFileExisting::Replace);
                QFAIL("a name too long was committed");
            } catch (const zp::Failure& failure) {
                QCOMPARE(failure.number(), 75);
                QVERIFY2(QString::fromStdString(failure.description())
                             .endsWith(QStringLiteral("File name too long")),
                         failure.what());
            }
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // The replacing file keeps a private file private: it takes the replaced file's mode, not
    // the one a new file gets.
    void replaceKeepsPermissions() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("private.pdf"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        {
            PdfOutputFile out(dir.path());
            out.device().write("new");
            out.commitAs(QStringLiteral("private.pdf"), PdfFileExisting::Replace);
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(contents(target), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(tst_PdfOutputFile)
#include "tst_PdfOutputFile.moc"
