#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/Failure.h"
#include "platform/printing/PdfOutputFile.h"

using zp::PdfFileExisting;
using zp::PdfOutputFile;

namespace {

// A file that cannot be opened gives a marker text, so a failed comparison tells a missing file
// from an empty one.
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
            // The rival file appears only after the output is open, so nothing but the commit
            // itself can notice it. It closes at the end of this block, which puts its bytes on
            // disk before the commit.
            if (exists) {
                QFile old(target);
                QVERIFY(old.open(QIODevice::WriteOnly));
                old.write("old");
            }
            try {
                QCOMPARE(out.commitAs(QStringLiteral("report.pdf"), existing), target);
                // Reached only when commitAs returned normally, so a row that should have been
                // refused fails here.
                QVERIFY(!fails);
            } catch (const zp::Failure& failure) {
                QVERIFY2(fails, failure.what());
                // A refusal must carry both the number callers switch on and the system's own text
                // for a name that is taken.
                QCOMPARE(failure.number(), 75);
                QVERIFY2(
                    QString::fromStdString(failure.description()).contains(QStringLiteral("File exists")),
                    failure.what());
            }
        }
        QCOMPARE(contents(target), after);
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would
        // also break the comparison.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("report.pdf")});
    }
};

// Only files are touched here, so the application runs without a GUI and needs no display.
QTEST_GUILESS_MAIN(tst_PdfOutputFile)
#include "tst_PdfOutputFile.moc"
