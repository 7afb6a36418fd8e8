#include "tests/support/PdfFile.h"
#include "tests/support/PrivateFonts.h"
#include "tests/support/ScriptSamples.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sched.h>

using zp::test::PdfFile;
using zp::test::ScriptSample;
using zp::test::ScriptSamples;

namespace {

// What a machine set up by scripts/packages.txt has: Liberation Sans as "Arial" and one CJK face.
const QStringList PackagedFontDirs{QStringLiteral("/usr/share/fonts/truetype/liberation"),
                                   QStringLiteral("/usr/share/fonts/truetype/wqy")};

enum class Cores { One, All };
// The fonts of a fresh machine (scripts/packages.txt), or whatever this machine has (under CI,
// also the many of scripts/packages-test.txt, so that scripts printed from faces are read back).
enum class FontSet { Packaged, Machine };

struct Run {
    int status = -1; // -1: it crashed or did not end
    QString err;
};

QByteArray csvField(const QString& text) {
    QByteArray field = text.toUtf8();
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

// The text as the report prints it: a tab is one blank, other control characters are left out.
QString printedForm(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

bool qpdfCheckPasses(const QString& pdf, QString& said) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (!qpdf.waitForFinished(60000))
        return false;
    said = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

} // namespace

Q_DECLARE_METATYPE(ScriptSample::Kind)
Q_DECLARE_METATYPE(FontSet)

// Every writing system a table may hold, printed by the table tool on the fonts a fresh machine
// has: never a crash, a file that checks clean, the text of every script the fonts cover read
// back as it was given, and the same bytes whatever the number of processors.
class tst_anyScript : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<zp::test::PrivateFonts> fonts_;

    Run print(const QString& csv, const QString& title, const QString& pdf, Cores cores,
              FontSet fonts = FontSet::Packaged) {
        QProcess p;
        p.setProcessEnvironment(fonts == FontSet::Packaged ? fonts_->environment()
                                                           : QProcessEnvironment::systemEnvironment());
        if (cores == Cores::One)
            p.setChildProcessModifier([] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(0, &one);
                sched_setaffinity(0, sizeof one, &one);
            });
        p.start(QStringLiteral(ZP_TABLE_BINARY), {QStringLiteral("--title"), title, QStringLiteral("--force"),
                                                  QStringLiteral("--output"), pdf, csv});
        Run r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("did not end in 120 s");
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString writeCsv(const QString& name, const QByteArray& body) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static QByteArray hashOf(const QString& pdf) {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                   : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        for (const QString& folder : PackagedFontDirs)
            if (!QDir(folder).exists()) {
                if (qEnvironmentVariableIsSet("CI"))
                    QFAIL(
                        qPrintable(folder + QLatin1String(" is missing (scripts/packages.txt installs it)")));
                QSKIP(qPrintable(folder + QLatin1String(" is missing")));
            }
        fonts_ = std::make_unique<zp::test::PrivateFonts>(dir_.path(), PackagedFontDirs);
        QVERIFY(fonts_->isValid());
    }

    // Each script alone, in a cell and in the title: printed from a face that has it or as boxes
    // with a warning; what was printed from faces reads back exactly.
    void eachScriptPrintsOrIsWarned_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ScriptSample::Kind>("kind");
        QTest::addColumn<FontSet>("fonts");
        for (const FontSet fonts : {FontSet::Packaged, FontSet::Machine})
            for (const ScriptSample& s : ScriptSamples)
                QTest::addRow("%s, %s", s.script,
                              fonts == FontSet::Packaged ? "fresh machine's fonts" : "this machine's fonts")
                    << QString::fromUtf8(s.text) << s.kind << fonts;
    }
    void eachScriptPrintsOrIsWarned() {
        QFETCH(QString, text);
        QFETCH(ScriptSample::Kind, kind);
        QFETCH(FontSet, fonts);
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag())
                .replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("-"));
        const QString csv = writeCsv(tag + QLatin1String(".csv"),
                                     "Script,Text\n" + csvField(tag) + ',' + csvField(text) + '\n');
        const QString pdf = dir_.filePath(tag + QLatin1String(".pdf"));
        const Run r = print(csv, text, pdf, Cores::All, fonts);
        QVERIFY2(r.status == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.status).arg(r.err)));
        QString said;
        QVERIFY2(qpdfCheckPasses(pdf, said), qPrintable(said));

        const bool controls = kind == ScriptSample::Kind::Controls;
        const bool uncovered = r.err.contains(QLatin1String("No installed font has the characters"));
        QCOMPARE(r.err.contains(QLatin1String("control characters")), controls);
        if (uncovered)
            return; // boxes, as warned: nothing of it to read back
        const QString page = PdfFile(pdf).text(1);
        const QString expected = printedForm(text);
        // Once as the title, once in its cell.
        QVERIFY2(page.count(expected) >= 2,
                 qPrintable(QStringLiteral("\"%1\" not twice in:\n%2").arg(expected, page)));
    }

    // All of them in one long file: the same bytes on one processor as on every one, run after run.
    void sameBytesOnOneProcessorAndAll() {
        QByteArray body = "Script,Text,Again\n";
        constexpr int Rounds = 250; // 10,000 rows: pages enough for several page threads
        for (int round = 0; round < Rounds; ++round)
            for (const ScriptSample& s : ScriptSamples)
                body += csvField(QString::fromUtf8(s.script)) + ',' + csvField(QString::fromUtf8(s.text)) +
                        ',' + csvField(QString::fromUtf8(s.text) + QString::number(round)) + '\n';
        const QString csv = writeCsv(QStringLiteral("all.csv"), body);
        QByteArray first;
        int run = 0;
        for (const Cores cores : {Cores::One, Cores::All, Cores::One, Cores::All}) {
            const QString pdf = dir_.filePath(QStringLiteral("all-%1.pdf").arg(run++));
            const Run r = print(csv, QStringLiteral("Forty scripts"), pdf, cores);
            QVERIFY2(r.status == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.status).arg(r.err)));
            const QByteArray hash = hashOf(pdf);
            QVERIFY(!hash.isEmpty());
            if (first.isEmpty()) {
                first = hash;
                QString said;
                QVERIFY2(qpdfCheckPasses(pdf, said), qPrintable(said));
            }
            QVERIFY2(hash == first, qPrintable(QStringLiteral("run %1 differs").arg(run)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_anyScript)
#include "tst_anyScript.moc"
