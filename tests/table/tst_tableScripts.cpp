#include "tests/support/PdfFile.h"
#include "tests/support/PrivateFonts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <sched.h>

using zp::test::PdfFile;
using zp::test::PrivateFonts;

namespace {

// status stays -1 unless the program ends normally, so a crash or a timeout cannot look like
// success.
struct Run {
    int status = -1;
    QString err;
};

const QString Fonts = QStringLiteral("/usr/share/fonts/truetype/");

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

    // The table tool on csv (cities.csv when empty) with only the fonts of fontDirs, on the first
    // cores processors when given.
    Run print(const QString& pdf, const QStringList& fontDirs, QString csv = {}, int cores = 0) {
        const QString folder = dir_.filePath(QStringLiteral("fonts-%1").arg(++configs_));
        QDir().mkpath(folder);
        const PrivateFonts fonts(folder, fontDirs);
        if (!fonts.isValid())
            qFatal("cannot write the font configuration");
        QProcess p;
        p.setProcessEnvironment(fonts.environment());
        if (cores > 0)
            p.setChildProcessModifier([cores] {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int c = 0; c < cores; ++c)
                    CPU_SET(c, &set);
                sched_setaffinity(0, sizeof set, &set);
            });
        p.start(QStringLiteral(ZP_TABLE_BINARY),
                {QStringLiteral("--title"), QStringLiteral("Report 报告 Title"), QStringLiteral("--force"),
                 QStringLiteral("--output"), pdf, csv.isEmpty() ? csv_ : csv});
        Run r;
        if (!p.waitForFinished(120000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString writeCsv(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    int configs_ = 0;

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
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no CJK font installed (scripts/packages.txt names one)");
            QSKIP("no CJK font installed");
        }
        const QString pdf = dir_.filePath(QStringLiteral("with.pdf"));
        const Run r = print(pdf, {Fonts + QStringLiteral("liberation"), QFileInfo(cjk).path()});
        QCOMPARE(r.status, 0);
        QVERIFY2(!r.err.contains(QLatin1String("warning")), qPrintable(r.err));

        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf});
        QVERIFY(fonts.waitForFinished(30000));
        const QString listed = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(listed.contains(QLatin1String("LiberationSans")), qPrintable(listed));
        QProcess family;
        family.start(QStringLiteral("fc-query"),
                     {QStringLiteral("-f"), QStringLiteral("%{postscriptname}\\n"), cjk});
        QVERIFY(family.waitForFinished(30000));
        const QString postscript =
            QString::fromUtf8(family.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(listed.contains(postscript), qPrintable(postscript + QLatin1String(" not in\n") + listed));

        const PdfFile file(pdf);
        const QString text = file.text(1);
        for (const char* word : {"报告", "城市", "北京市", "上海"})
            QVERIFY2(text.contains(QString::fromUtf8(word)), qPrintable(text));

        // The title's underline: one line under all of it, the same depth and thickness in the
        // gaps after the Latin word and after the Chinese one.
        QList<PdfFile::Word> title;
        for (const PdfFile::Word& w : file.words(1))
            if (title.size() < 3 && (w.text == QLatin1String("Report") ||
                                     w.text == QString::fromUtf8("报告") || w.text == QLatin1String("Title")))
                title.push_back(w);
        QCOMPARE(title.size(), 3);
        constexpr int Dpi = 600;
        const QRectF box = QRectF(title[0].box.topLeft(), title[2].box.bottomRight()).adjusted(0, 0, 0, 4);
        const QImage shot = file.render(1, box, Dpi);
        QVERIFY(!shot.isNull());
        const double px = Dpi / 72.0;
        const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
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
        const auto afterReport = bands((title[0].box.right() + title[1].box.left()) / 2);
        const auto afterChinese = bands((title[1].box.right() + title[2].box.left()) / 2);
        QCOMPARE(afterReport.size(), 1);
        QCOMPARE(afterChinese, afterReport);
        const int row = afterReport.front().first;
        int darkAcross = 0;
        for (int x = int(1 * px); x < shot.width() - int(1 * px); ++x)
            darkAcross += dark(x, row) ? 1 : 0;
        QCOMPARE(darkAcross, shot.width() - 2 * int(1 * px));
    }

    void warnedWhenNoFontHasThem() {
        const QString pdf = dir_.filePath(QStringLiteral("without.pdf"));
        const Run r = print(pdf, {Fonts + QStringLiteral("liberation")});
        QCOMPARE(r.status, 0);
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(r.err.count(QLatin1String("warning: No installed font has the characters")), 1);
        QVERIFY2(r.err.contains(QLatin1String("the Debian package fonts-wqy-microhei has them.")),
                 qPrintable(r.err));
        for (const char* c : {"报", "城", "北", "上"})
            QVERIFY2(r.err.contains(QString::fromUtf8(c)), qPrintable(r.err));
    }

    // Text that no face a PDF can show covers: the report font's boxes and one warning naming the
    // characters, exit 0, a file that checks clean, the unusable face not embedded; never a crash.
    void uncoveredTextPrintsAsBoxes_data() {
        QTest::addColumn<QString>("font"); // under /usr/share/fonts, beside Liberation
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("warned");
        QTest::addColumn<QString>("notEmbedded");
        QTest::newRow("Devanagari, a CJK face beside") << "truetype/wqy/wqy-microhei.ttc" << false << "क ख"
                                                       << "कख"
                                                       << "";
        QTest::newRow("Georgian, its face cut short")
            << "truetype/dejavu/DejaVuSans.ttf" << true << "ქართ ული"
            << "ქართული"
            << "DejaVu";
        QTest::newRow("emoji, a colour-bitmap face")
            << "truetype/noto/NotoColorEmoji.ttf" << false
            << "x \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1F7 y"
            << "\U0001F468\U0001F469\U0001F467\U0001F1EB\U0001F1F7"
            << "NotoColorEmoji";
    }
    void uncoveredTextPrintsAsBoxes() {
        QFETCH(QString, font);
        QFETCH(bool, cutShort);
        QFETCH(QString, cell);
        QFETCH(QString, warned);
        QFETCH(QString, notEmbedded);
        ZP_FONT_FILE_OR_SKIP(installed, font);
        QString file = installed;
        QString folder = QFileInfo(file).path();
        if (cutShort) {
            folder = dir_.filePath(QStringLiteral("cut"));
            QVERIFY(QDir().mkpath(folder));
            file = PrivateFonts::truncatedCopy(file, folder);
            QVERIFY(!file.isEmpty());
        }
        const QString csv =
            writeCsv(QStringLiteral("uncovered.csv"), "Name,Text\nOne,\"" + cell.toUtf8() + "\"\n");
        const QString pdf = dir_.filePath(QStringLiteral("uncovered.pdf"));
        const Run r = print(pdf, {Fonts + QStringLiteral("liberation"), folder}, csv);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err.count(QLatin1String("warning: No installed font has the characters")), 1);
        for (const uint c : warned.toUcs4())
            QVERIFY2(r.err.contains(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1)),
                     qPrintable(r.err));
        QProcess check;
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf});
        QVERIFY(fonts.waitForFinished(30000));
        const QString listed = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(listed.contains(QLatin1String("LiberationSans")), qPrintable(listed));
        if (!notEmbedded.isEmpty())
            QVERIFY2(!listed.contains(notEmbedded), qPrintable(listed));
    }

    // A variable face (Inter standing for Arial) prints each text in the instance it was shaped
    // in: the bold header bold, the same word in a cell regular.
    void variableFacePrintsItsShapedInstance() {
        ZP_FONT_FILE_OR_SKIP(file, QStringLiteral("truetype/inter-vf/Inter.var.ttf"));
        const QString csv = writeCsv(QStringLiteral("variable.csv"), "Name,Text\nName,x\n");
        const QString pdf = dir_.filePath(QStringLiteral("variable.pdf"));
        const Run r = print(pdf, {QFileInfo(file).path()}, csv);
        QCOMPARE(r.status, 0);
        const PdfFile printed(pdf);
        QList<QRectF> boxes;
        for (const PdfFile::Word& w : printed.words(1))
            if (w.text == QLatin1String("Name"))
                boxes.push_back(w.box);
        QCOMPARE(boxes.size(), qsizetype(2));
        const auto ink = [&](const QRectF& box) {
            const QImage shot = printed.render(1, box, 300);
            long dark = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
            return double(dark);
        };
        const double header = ink(boxes[0]), cell = ink(boxes[1]);
        QVERIFY2(cell > 0 && header > 1.25 * cell,
                 qPrintable(QStringLiteral("ink %1 against %2").arg(header).arg(cell)));
    }

    // With no outline font at all the print fails, naming the font it asked for.
    void noOutlineFontFailsNamingIt() {
        const QString empty = dir_.filePath(QStringLiteral("no-fonts"));
        QVERIFY(QDir().mkpath(empty));
        const QString pdf = dir_.filePath(QStringLiteral("no-fonts.pdf"));
        const Run r = print(pdf, {empty});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QLatin1String("35630")) && r.err.contains(QLatin1String("\"Arial\"")),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf));
    }

    // The file depends on the input alone: each run of the tool (a process of its own, so Qt's
    // hashes are seeded anew) on one core or four writes the same bytes, whatever the scripts.
    void sameBytesEveryRunOnAnyCores_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("a mixed-script cell") << 1;
        QTest::newRow("60,000 mixed rows") << 60000;
    }
    void sameBytesEveryRunOnAnyCores() {
        QFETCH(int, rows);
        const QList<QByteArray> cells = {"Latin 中文 עברית ไทย", "Ελληνικά Кириллица 한국어 Łódź",
                                         "עברית abc 中文 ١٢٣", "Résumé ไทย 中 ქართ"};
        QByteArray bytes = "Name,Text\n";
        for (int i = 0; i < rows; ++i)
            bytes += "r" + QByteArray::number(i) + ",\"" + cells[i % cells.size()] + ' ' +
                     QByteArray::number(i) + "\"\n";
        const QString csv = writeCsv(QStringLiteral("mixed.csv"), bytes);
        QStringList dirs;
        for (const char* d : {"liberation", "wqy", "dejavu"})
            if (QFileInfo(Fonts + QLatin1String(d)).isDir())
                dirs.push_back(Fonts + QLatin1String(d));
        const int many = std::min(4, std::max(1, QThread::idealThreadCount()));
        QByteArray first;
        for (const int cores : {1, many, 1, many, 1, many}) {
            const QString pdf = dir_.filePath(QStringLiteral("mixed.pdf"));
            const Run r = print(pdf, dirs, csv, cores);
            QCOMPARE(r.status, 0);
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
            if (first.isEmpty())
                first = hash;
            QVERIFY2(hash == first,
                     qPrintable(QStringLiteral("%1 cores: %2, not %3").arg(cores).arg(hash, first)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_tableScripts)
#include "tst_tableScripts.moc"
