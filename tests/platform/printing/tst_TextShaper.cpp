#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <string>

#include "platform/printing/FontCoverage.h"
#include "platform/printing/TextShaper.h"

using namespace zp;

namespace {
constexpr int CanvasDpi = 1440;
// No font has a character of the last private-use plane.
const std::string NoFontHasIt = "\xF4\x8F\xBF\xBD"; // U+10FFFD

bool cjkFontInstalled() { return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(); }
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
        QTest::newRow("past a stretch of 256 characters") << QStringLiteral("AVAWAY To ").repeated(40) << false;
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

    void warning_data() {
        QTest::addColumn<QString>("uncovered");
        QTest::addColumn<QString>("warning");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("Chinese") << QStringLiteral("报告")
                                 << QStringLiteral("No installed font has the characters \"报告\", which print as "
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
            << QStringLiteral("No installed font has the characters \"一二三四五六七八九十百千\", which print as empty "
                              "boxes; the Debian package fonts-wqy-microhei has them.");
        QTest::newRow("many: a sample") << QStringLiteral("一二三四五六七八九十百千万")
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
    QGuiApplication app(argc, argv);
    tst_TextShaper test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TextShaper.moc"
