/*
 * Prints a CSV with Chinese text under a font configuration written by the test, once with a
 * Chinese font within reach and once without, and checks the PDF and the warnings. initTestCase()
 * writes the CSV before the tests run; print() then makes a configuration from the folders a test
 * names and starts the program with it. The first test looks for a Chinese font on the machine and
 * also calls the tools pdffonts and fc-query.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/PdfFile.h"

using zp::test::PdfFile;

namespace {

// status stays -1 unless the program ends normally, so a crash or a timeout cannot look like
// success.
struct Run {
    int status = -1;
    QString err;
};

// A fontconfig set-up of the test's own: the machine's rules (aliases such as Arial to
// Liberation Sans) over only the fonts of the given folders.
QByteArray fontConfig(const QStringList& fontDirs, const QString& cacheDir) {
    // The cache has its own folder in the test's directory. ignore_missing lets the configuration
    // load on a machine that has no conf.d.
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const QString& dir : fontDirs)
        xml += "  <dir>" + dir.toUtf8() + "</dir>\n";
    xml += "  <cachedir>" + cacheDir.toUtf8() + "</cachedir>\n";
    xml += "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    return xml;
}

// Where the machine keeps a font that covers Chinese, found as any program finds it.
QString cjkFontFile() {
    QProcess fcList;
    // The pattern :lang=zh keeps the fonts that cover Chinese. A line of the answer holds the path
    // followed by a colon, so the text before the first colon of the first line is the file.
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=zh"), QStringLiteral("file")});
    if (!fcList.waitForFinished(30000))
        return {};
    const QString first = QString::fromUtf8(fcList.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    return first.section(QLatin1Char(':'), 0, 0).trimmed();
}

} // namespace

// Text in a script the report's font (Arial: Liberation Sans) lacks, as a user of the table
// program meets it: printed from an installed font that has it, the title's underline under the
// whole title; or, when no installed font has it, printed as boxes with one warning naming the
// Debian package that has it.
class tst_tableScripts : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString csv_;

    Run print(const QString& pdf, const QStringList& fontDirs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The count of folders names the file, so the two tests get fonts-2.conf and fonts-1.conf
        // and do not overwrite each other.
        const QString config = dir_.filePath(QStringLiteral("fonts-%1.conf").arg(fontDirs.size()));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write(fontConfig(fontDirs, dir_.filePath(QStringLiteral("fc-cache")))) < 0)
            qFatal("cannot write the font configuration");
        f.close();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZP_TABLE_BINARY),
                {QStringLiteral("--title"), QStringLiteral("Report 报告 Title"), QStringLiteral("--output"), pdf, csv_});
        Run r;
        if (!p.waitForFinished(120000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        csv_ = dir_.filePath(QStringLiteral("cities.csv"));
        QFile f(csv_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Name,城市\nAlice,北京市\nBob,上海\n");
    }

    void chineseFromAnInstalledFont() {
        const QString cjk = cjkFontFile();
        if (cjk.isEmpty()) {
            // Where CI is set, a skip would hide that the check did not run, so a missing font
            // fails there.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no CJK font installed (scripts/packages.txt names one)");
            QSKIP("no CJK font installed");
        }
        const QString pdf = dir_.filePath(QStringLiteral("with.pdf"));
        const Run r = print(pdf, {QStringLiteral("/usr/share/fonts/truetype/liberation"), QFileInfo(cjk).path()});
        QCOMPARE(r.status, 0);
        QVERIFY2(!r.err.contains(QLatin1String("warning")), qPrintable(r.err));

        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf});
        QVERIFY(fonts.waitForFinished(30000));
        const QString listed = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(listed.contains(QLatin1String("LiberationSans")), qPrintable(listed));
        QProcess family;
        // The doubled backslash hands fc-query a backslash and an n, which its format turns into a
        // line break. A font file may hold several faces; the first name is the one looked for in
        // the PDF.
        family.start(QStringLiteral("fc-query"), {QStringLiteral("-f"), QStringLiteral("%{postscriptname}\\n"), cjk});
        QVERIFY(family.waitForFinished(30000));
        const QString postscript = QString::fromUtf8(family.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(listed.contains(postscript), qPrintable(postscript + QLatin1String(" not in\n") + listed));

        const PdfFile file(pdf);
        const QString text = file.text(1);
        for (const char* word : {"报告", "城市", "北京市", "上海"})
            QVERIFY2(text.contains(QString::fromUtf8(word)), qPrintable(text));

        // The title's underline: one line under all of it, the same depth and thickness in the
        // gaps after the Latin word and after the Chinese one.
        QList<PdfFile::Word> title;
        for (const PdfFile::Word& w : file.words(1))
            if (title.size() < 3 && (w.text == QLatin1String("Report") || w.text == QString::fromUtf8("报告") ||
                                     w.text == QLatin1String("Title")))
                title.push_back(w);
        QCOMPARE(title.size(), 3);
        constexpr int Dpi = 600;
        // Four points are added below the words so that the underline lies inside the picture.
        const QRectF box = QRectF(title[0].box.topLeft(), title[2].box.bottomRight()).adjusted(0, 0, 0, 4);
        const QImage shot = file.render(1, box, Dpi);
        QVERIFY(!shot.isNull());
        // PDF lengths are in points, 72 to the inch, so one point is 600 / 72 = 8.33 pixels.
        const double px = Dpi / 72.0;
        const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
        // Lists the dark runs down one column of pixels at xPt. Dark rows 50, 51 and 52 give the
        // single pair (50, 3).
        const auto bands = [&](double xPt) {
            QList<QPair<int, int>> found; // first row, rows
            const int x = int((xPt - box.left()) * px);
            for (int y = 0; y < shot.height(); ++y)
                if (dark(x, y)) {
                    if (!found.isEmpty() && found.back().first + found.back().second == y)
                        ++found.back().second;
                    else
                        found.push_back({y, 1});
                }
            return found;
        };
        // No letter stands in the middle of a gap between words, so the underline should be the
        // one dark run there.
        const auto afterReport = bands((title[0].box.right() + title[1].box.left()) / 2);
        const auto afterChinese = bands((title[1].box.right() + title[2].box.left()) / 2);
        QCOMPARE(afterReport.size(), 1);
        QCOMPARE(afterChinese, afterReport);
        const int row = afterReport.front().first;
        int darkAcross = 0;
        // One point, cut to 8 pixels, is left out at each end; between them every pixel of the row
        // must be dark, so a break at the change of font fails.
        for (int x = int(1 * px); x < shot.width() - int(1 * px); ++x)
            darkAcross += dark(x, row) ? 1 : 0;
        QCOMPARE(darkAcross, shot.width() - 2 * int(1 * px));
    }

    void warnedWhenNoFontHasThem() {
        const QString pdf = dir_.filePath(QStringLiteral("without.pdf"));
        const Run r = print(pdf, {QStringLiteral("/usr/share/fonts/truetype/liberation")});
        QCOMPARE(r.status, 0);
        QVERIFY(QFile::exists(pdf));
        // A count of exactly 1 means one warning for the whole report, not one for each character
        // or cell.
        QCOMPARE(r.err.count(QLatin1String("warning: No installed font has the characters")), 1);
        QVERIFY2(r.err.contains(QLatin1String("the Debian package fonts-wqy-microhei has them.")), qPrintable(r.err));
        // The four characters come from the title, a caption and two different cells, so the
        // warning has to gather them from the whole report.
        for (const char* c : {"报", "城", "北", "上"})
            QVERIFY2(r.err.contains(QString::fromUtf8(c)), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(tst_tableScripts)
#include "tst_tableScripts.moc"
