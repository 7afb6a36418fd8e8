#include "platform/pdf/PdfFont.h"
#include "platform/text/FontCoverage.h"
#include "platform/text/TextShaper.h"
#include "tests/support/PrivateFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>

using namespace zp;

namespace {
constexpr int CanvasDpi = 1440;
// No font has a character of the last private-use plane.
const std::string NoFontHasIt = "\xF4\x8F\xBF\xBD"; // U+10FFFD

bool cjkFontInstalled() {
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}
} // namespace

// Font fallback as the printers see it: runs in several fonts, one underline under the whole
// text, and the characters no installed font has.
class tst_TextShaper final : public QObject {
    Q_OBJECT

private slots:
    void underlineSpansTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("needsCjk");
        QTest::newRow("Latin") << QStringLiteral("Report Title") << false;
        QTest::newRow("Latin and Chinese: two fonts") << QStringLiteral("Report 报告 Title") << true;
        QTest::newRow("Chinese alone") << QStringLiteral("报告") << true;
    }
    void underlineSpansTheText() {
        QFETCH(QString, text);
        QFETCH(bool, needsCjk);
        if (needsCjk && !cjkFontInstalled()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no CJK font installed (scripts/packages.txt names one)");
            QSKIP("no CJK font installed");
        }
        TextShaper shaper(CanvasDpi);
        const std::string utf8 = text.toStdString();
        const TextShaper::Shaped plain = shaper.shape(FontState{12, false, false}, utf8);
        const TextShaper::Shaped& underlined = shaper.shape(FontState{12, false, true}, utf8);
        QVERIFY(plain.underline.isEmpty());
        QCOMPARE(underlined.widthPx, plain.widthPx);
        // One line from the first character's start to the last one's end, below the baseline of
        // the report's own font, whatever fonts the runs are in; no run draws a line of its own.
        QCOMPARE(underlined.underline.left(), 0.0);
        QCOMPARE(underlined.underline.width(), underlined.widthPx);
        QVERIFY(underlined.underline.height() >= 1.0);
        QVERIFY(underlined.underline.top() > shaper.lineHeightPx(FontState{12, false, true}) / 2);
        for (const QGlyphRun& run : underlined.runs)
            QVERIFY(!run.underline());
        if (needsCjk) // the Chinese characters come from a font of their own
            QVERIFY(std::any_of(underlined.runs.begin(), underlined.runs.end(), [](const QGlyphRun& run) {
                return run.rawFont().familyName() != QLatin1String("Liberation Sans");
            }));
        QVERIFY(shaper.takeUncoveredCharacters().isEmpty());
    }

    // A text of one face is placed as the face kerns it: each glyph at the sum of the kerned
    // advances before it (QRawFont's, with design metrics), the width their sum; texts of
    // printable Latin-1 from the shaper's own tables, others from the face.
    void oneFaceTextPlacedAsTheFaceKernsIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("kerning pairs") << QStringLiteral("AVATAR To Wa LT") << false;
        QTest::newRow("kerning pairs, bold") << QStringLiteral("AVATAR To Wa LT") << true;
        QTest::newRow("accented Latin-1") << QStringLiteral("Ünïcödé Straße ½ ÀÝ") << false;
        QTest::newRow("one character") << QStringLiteral("W") << false;
        QTest::newRow("past a stretch of 256 characters")
            << QStringLiteral("AVAWAY To ").repeated(40) << false;
        QTest::newRow("beyond Latin-1: from the face") << QStringLiteral("Ātrs Łódź") << false;
    }
    void oneFaceTextPlacedAsTheFaceKernsIt() {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        TextShaper shaper(CanvasDpi);
        const FontState font{10, bold, false};
        const TextShaper::Shaped shaped = shaper.shape(font, text.toStdString());
        QCOMPARE(shaped.runs.size(), qsizetype(1));
        const QGlyphRun& run = shaped.runs.front();
        const QList<quint32> glyphs = run.rawFont().glyphIndexesForString(text);
        QCOMPARE(run.glyphIndexes(), glyphs);
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(
            glyphs, QRawFont::LayoutFlags(QRawFont::KernedAdvances | QRawFont::UseDesignMetrics));
        double x = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            QCOMPARE(run.positions()[i].x(), x);
            QCOMPARE(run.positions()[i].y(), run.positions()[0].y());
            x += advances[i].x();
        }
        QCOMPARE(shaped.widthPx, x);
    }

    // Each report hears of its own uncovered characters, also of a text the shaper remembers.
    void uncoveredCharactersOncePerTake() {
        TextShaper shaper(CanvasDpi);
        const FontState font{10, false, false};
        const std::string text = "a" + NoFontHasIt + "b" + NoFontHasIt;
        shaper.shape(font, text);
        shaper.shape(font, "plain text");
        shaper.shape(font, text);
        QCOMPARE(shaper.takeUncoveredCharacters(), QString::fromUtf8(NoFontHasIt));
        QVERIFY(shaper.takeUncoveredCharacters().isEmpty());
        shaper.shape(font, text); // from the shaper's memory
        QCOMPARE(shaper.takeUncoveredCharacters(), QString::fromUtf8(NoFontHasIt));
    }

    // Every run is in a face a PDF can show, in the order the runs stand on the line; a character
    // no such face has is the report font's missing-glyph box (glyph 0), and every run stands on
    // the report font's baseline, whatever the ascent of the face the fallback chose (Qt's
    // stand-in for uncovered text is taller).
    void runsInUsableFacesOnOneBaseline_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("needsCjk");
        QTest::addColumn<int>("boxes");
        QTest::newRow("a character no font has")
            << QStringLiteral("ab ") + QString::fromUtf8(NoFontHasIt) + "c" << false << 1;
        QTest::newRow("a script no font has") << QStringLiteral("ab \u0915 \u0916c") << false << 2;
        QTest::newRow("Chinese from a taller face") << QStringLiteral("Report 报告") << true << 0;
        QTest::newRow("replacement character") << QStringLiteral("x\uFFFDy") << true << 0;
    }
    void runsInUsableFacesOnOneBaseline() {
        QFETCH(QString, text);
        QFETCH(bool, needsCjk);
        QFETCH(int, boxes);
        if (needsCjk && !cjkFontInstalled()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no CJK font installed (scripts/packages.txt names one)");
            QSKIP("no CJK font installed");
        }
        TextShaper shaper(CanvasDpi);
        const FontState font{10, false, false};
        const double baseline = shaper.shape(font, "Report").runs.front().positions().front().y();
        const TextShaper::Shaped& shaped = shaper.shape(font, text.toStdString());
        int zeros = 0;
        double left = -1; // runs come in the order they stand on the line
        for (const QGlyphRun& run : shaped.runs) {
            QVERIFY(PdfFont::embeddable(run.rawFont()));
            QVERIFY(run.positions().front().x() > left);
            left = run.positions().front().x();
            for (const QPointF& p : run.positions())
                QCOMPARE(p.y(), baseline);
            zeros += int(run.glyphIndexes().count(0u));
        }
        QCOMPARE(zeros, boxes);
    }

    // A tab is one blank; other control characters are left out (placed as the text without
    // them) and told of with the uncovered characters.
    void controlCharactersLeftOut_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QString>("told");
        QTest::newRow("tab") << QByteArray("a\tb") << QByteArray("a b") << QString();
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("ab") << QStringLiteral("\u0000");
        QTest::newRow("escape sequence and DEL")
            << QByteArray("\x01x\x1b[0m\x7f") << QByteArray("x[0m") << QStringLiteral("\u0001\u001b\u007f");
        QTest::newRow("C1, beside Greek") << QByteArray("\xce\xb1\xc2\x85\xce\xb2\r\n")
                                          << QByteArray("\xce\xb1\xce\xb2") << QStringLiteral("\u0085\r\n");
    }
    void controlCharactersLeftOut() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, printed);
        QFETCH(QString, told);
        TextShaper shaper(CanvasDpi);
        const FontState font{10, false, false};
        const TextShaper::Shaped expected = shaper.shape(font, printed.toStdString());
        const TextShaper::Shaped& shaped =
            shaper.shape(font, std::string_view(text.constData(), std::size_t(text.size())));
        QCOMPARE(shaped.widthPx, expected.widthPx);
        QCOMPARE(shaped.runs.size(), expected.runs.size());
        for (qsizetype i = 0; i < shaped.runs.size(); ++i) {
            QCOMPARE(shaped.runs[i].glyphIndexes(), expected.runs[i].glyphIndexes());
            QCOMPARE(shaped.runs[i].positions(), expected.runs[i].positions());
        }
        QCOMPARE(shaper.takeUncoveredCharacters(), told);
    }

    void warning_data() {
        QTest::addColumn<QString>("uncovered");
        QTest::addColumn<QString>("warning");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("Chinese") << QStringLiteral("报告")
                                 << QStringLiteral(
                                        "No installed font has the characters \"报告\", which print as "
                                        "empty boxes; the Debian package fonts-wqy-microhei has them.");
        QTest::newRow("Japanese and Ethiopic")
            << QStringLiteral("ひሀ")
            << QStringLiteral("No installed font has the characters \"ひሀ\", which print as empty boxes; the "
                              "Debian packages fonts-wqy-microhei, fonts-noto-core have them.");
        QTest::newRow("private use: no package known")
            << QString::fromUtf8(NoFontHasIt)
            << QStringLiteral("No installed font has the characters \"%1\", which print as empty boxes.")
                   .arg(QString::fromUtf8(NoFontHasIt));
        QTest::newRow("exactly as many as are shown: all")
            << QStringLiteral("一二三四五六七八九十百千")
            << QStringLiteral(
                   "No installed font has the characters \"一二三四五六七八九十百千\", which print as empty "
                   "boxes; the Debian package fonts-wqy-microhei has them.");
        QTest::newRow("control characters: by code")
            << QStringLiteral("\u0000\u001b")
            << QStringLiteral("The control characters U+0000, U+001B are left out of the printed text.");
        QString twelve, names;
        for (char16_t c = 1; c <= 12; ++c) {
            twelve += QChar(c);
            names += QStringLiteral("%1U+%2")
                         .arg(c == 1 ? "" : ", ")
                         .arg(int(c), 4, 16, QLatin1Char('0'))
                         .toUpper();
        }
        QTest::newRow("twelve control characters: all")
            << twelve
            << QStringLiteral("The control characters %1 are left out of the printed text.").arg(names);
        QTest::newRow("thirteen control characters: a sample")
            << twelve + QChar(13)
            << QStringLiteral("The control characters %1, ... are left out of the printed text.").arg(names);
        QTest::newRow("control characters and Chinese")
            << QStringLiteral("\u0085报")
            << QStringLiteral(
                   "The control characters U+0085 are left out of the printed text. No installed font has "
                   "the characters \"报\", which print as empty boxes; the Debian package "
                   "fonts-wqy-microhei has them.");
        QTest::newRow("many: a sample")
            << QStringLiteral("一二三四五六七八九十百千万")
            << QStringLiteral("No installed font has the characters "
                              "\"一二三四五六七八九十百千...\", which print as empty "
                              "boxes; the Debian package fonts-wqy-microhei has them.");
    }
    void warning() {
        QFETCH(QString, uncovered);
        QFETCH(QString, warning);
        QCOMPARE(FontCoverage::warning(uncovered), warning);
    }
};

int main(int argc, char** argv) {
    // The fonts every check knows of: the report's font and a CJK font (when installed), none for
    // Devanagari, whatever else the machine has.
    const QTemporaryDir fontFolder;
    const zp::test::PrivateFonts fonts(fontFolder.path(),
                                       {QStringLiteral("/usr/share/fonts/truetype/liberation"),
                                        QStringLiteral("/usr/share/fonts/truetype/wqy")});
    if (!fonts.isValid())
        qFatal("cannot write the font configuration");
    qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts.configFile()));
    QGuiApplication app(argc, argv);
    tst_TextShaper test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TextShaper.moc"
