#include "platform/devices/PdfRecordDocument.h"
#include "platform/pdf/PdfFonts.h"
#include "platform/pdf/PdfPage.h"
#include "platform/text/TextShaper.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrivateFonts.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace zp;
using zp::test::PdfFile;

namespace {

constexpr int CanvasDpi = 1440;
constexpr double PointsPerTwip = 72.0 / CanvasDpi;

// The faces the texts need: the report's "Arial" is DejaVu Sans here, a face with ligatures (and
// Arabic, Hebrew and letters beyond U+FFFF), and Lohit Devanagari comes in as a fallback face. No
// face has the emoji: they print as boxes, and still read back.
const QStringList Faces{QStringLiteral("truetype/dejavu/DejaVuSans.ttf"),
                        QStringLiteral("truetype/lohit-devanagari/Lohit-Devanagari.ttf")};

// The test's own fonts (Faces alone), set before the application reads fonts.
const zp::test::PrivateFonts* fonts = nullptr;

#define ZP_NEED_FONTS() ZP_FONT_FILES_OR_SKIP(fonts->missing())

QString run(const QString& program, const QStringList& args, int* exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return QStringLiteral("(%1 did not finish)").arg(program);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The text as read back, less the marks pdftotext puts around a line of right-to-left text.
QString readBack(const QString& text) {
    QString plain;
    for (QChar c : text)
        if (c.unicode() < 0x202A || c.unicode() > 0x202E)
            plain += c;
    return plain.trimmed();
}

const QPageLayout Layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
const FontState Plain{10, false, false};
const FontState Small{6, false, false}; // a hundred letters on one line of the page

} // namespace

class tst_PdfText final : public QObject {
    Q_OBJECT

private slots:
    void printedTextReadsBack_data();
    void printedTextReadsBack();
    void spansOnlyWhereTheFacesCannotTell_data();
    void spansOnlyWhereTheFacesCannotTell();
    void keptTextsDrawAsShapedAgain_data() { spansOnlyWhereTheFacesCannotTell_data(); }
    void keptTextsDrawAsShapedAgain();
    void sameBytesWhateverTheThreads();
    void wordShapedAloneOrBesideAnotherScript_data();
    void wordShapedAloneOrBesideAnotherScript();
};

void tst_PdfText::printedTextReadsBack_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leftToRight"); // whose words pdftotext boxes one by one
    QTest::newRow("Devanagari: conjuncts, a vowel sign drawn before its consonant")
        << QString::fromUtf8("नमस्ते दुनिया क्षत्रिय") << true;
    QTest::newRow("Arabic: joining forms, a lam-alef ligature")
        << QString::fromUtf8("مرحبا بالعالم لا") << false;
    QTest::newRow("Arabic with vowel marks over the letters") << QString::fromUtf8("مَرْحَبًا سَلَام") << false;
    QTest::newRow("Hebrew with points") << QString::fromUtf8("שָׁלוֹם עולם") << false;
    QTest::newRow("ligatures of the report's face beside Devanagari")
        << QString::fromUtf8("office fluffy क") << true;
    QTest::newRow("combining mark") << QString::fromUtf8("Cafe\u0301 noir") << true;
    QTest::newRow("emoji ZWJ sequence and a flag, which no face has")
        << QString::fromUtf8("family \U0001F468\u200D\U0001F469\u200D\U0001F467 flag \U0001F1EB\U0001F1F7")
        << true;
    QTest::newRow("letters beyond U+FFFF")
        << QString::fromUtf8("\U0001D538\U0001D539 \U0001D5A0\U0001D5A1") << true;
    QString many; // more than a hundred glyphs of one face: the ToUnicode map in several blocks
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        many += QChar(c);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        many += QChar(c);
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7)
            many += QChar(c);
    QTest::newRow("more than a hundred glyphs of one face") << many << true;
}

// What pdftotext reads is what was printed, character for character; each word of a
// left-to-right text is boxed where it was drawn, in order, the first from where the text starts
// to the last where it ends; and the file checks clean.
void tst_PdfText::printedTextReadsBack() {
    ZP_NEED_FONTS();
    QFETCH(QString, text);
    QFETCH(bool, leftToRight);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("text.pdf"));
    TextShaper shaper(CanvasDpi);
    const QByteArray utf8 = text.toUtf8();
    const TextShaper::Shaped& shaped = shaper.shape(Small, utf8.toStdString(), TextShaper::Purpose::Draw);
    const double widthPt = shaped.widthPx * PointsPerTwip;
    const QPointF at(1440, 1440); // an inch from the paper's corner
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        PageRecord page;
        page.text(float(at.x()), float(at.y()), utf8.toStdString(), Small);
        CanvasPen pen([] { return PrinterResolution{}; });
        PdfRecordDocument document(out, Layout, QStringLiteral("t"), 1);
        document.add(PdfRecordDocument::Pages(document, pen).make(page));
        document.finish();
    }
    int exitCode = -1;
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &exitCode);
    QVERIFY2(exitCode == 0 && !check.contains(QStringLiteral("WARNING")), qPrintable(check));
    const PdfFile pdf(file);
    QCOMPARE(readBack(pdf.text(1)), text);
    if (!leftToRight)
        return;
    const QList<PdfFile::Word> words = pdf.words(1);
    const QStringList expected = text.split(u' ');
    QCOMPARE(words.size(), expected.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        QCOMPARE(words[i].text, expected[i]);
        if (i > 0)
            QVERIFY2(words[i].box.left() >= words[i - 1].box.right(), qPrintable(words[i].text));
    }
    QVERIFY2(qAbs(words.front().box.left() - 72) < 0.5,
             qPrintable(QString::number(words.front().box.left())));
    QVERIFY2(qAbs(words.back().box.right() - (72 + widthPt)) < 1.5,
             qPrintable(QString::number(words.back().box.right())));
}

void tst_PdfText::spansOnlyWhereTheFacesCannotTell_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("spans");
    QTest::newRow("Latin-1, straight from the face") << QString::fromUtf8("Café crème") << 0;
    QTest::newRow("Greek and Cyrillic, shaped one for one") << QString::fromUtf8("Ελληνικά Привет") << 0;
    QTest::newRow("a conjunct: one glyph for three characters") << QString::fromUtf8("क्ष") << 1;
    QTest::newRow("a vowel sign drawn before its consonant") << QString::fromUtf8("नि") << 1;
    QTest::newRow("clusters side by side, one span") << QString::fromUtf8("क्षत्रि") << 1;
    QTest::newRow("joining forms, read back as their letters") << QString::fromUtf8("مرحبا") << 0;
    QTest::newRow("a lam-alef among joining forms") << QString::fromUtf8("لا") << 1;
}

// A marked span costs bytes and a reader's work: none where the faces' own ToUnicode maps give
// the text back, one per cluster where they cannot.
void tst_PdfText::spansOnlyWhereTheFacesCannotTell() {
    ZP_NEED_FONTS();
    QFETCH(QString, text);
    QFETCH(int, spans);
    TextShaper shaper(CanvasDpi);
    PdfFonts faces;
    PdfPage page(faces, {QSizeF(595, 842), QPointF(), PointsPerTwip});
    const TextShaper::Shaped& shaped = shaper.shape(Plain, text.toStdString(), TextShaper::Purpose::Draw);
    page.text(QPointF(1440, 1440), shaped.runs, shaped.clusters, Qt::black);
    page.numberFaces();
    PdfPage::Content content;
    page.content(content);
    const QByteArray stream = QByteArray::fromStdString(content.stream);
    QCOMPARE(int(stream.count("/ActualText")), spans);
    QCOMPARE(stream.count("BDC"), stream.count("EMC"));
}

// A pen keeps what it shaped of every text it measured for its page, the glyphs of one laid out
// straight from the face or the whole of one shaped with a layout (with what its glyphs print):
// the page drawn from what was kept is the page drawn by shaping again, spans and all.
void tst_PdfText::keptTextsDrawAsShapedAgain() {
    ZP_NEED_FONTS();
    QFETCH(QString, text);
    const std::string utf8 = text.toStdString();
    std::uint64_t token = 0;
    const auto write = [&](bool kept) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CanvasPen pen([] { return PrinterResolution{}; });
        PdfRecordDocument document(out, Layout, QStringLiteral("t"), 1);
        PdfRecordDocument::Pages pages(document, pen);
        PageRecord page;
        const TextFont underlined{10, false, true};
        for (const TextFont& font : {Plain, underlined}) {
            if (kept)
                token = pen.keepShaped(utf8, font);
            page.text(1440, font.underline ? 2880 : 1440, utf8, font, kept ? token : 0);
        }
        document.add(pages.make(page));
        document.finish();
        return out.data();
    };
    const QByteArray shapedAgain = write(false);
    QCOMPARE(write(true), shapedAgain);
    QVERIFY(token != 0);
}

// The spans and the glyphs they reorder come from the calls alone: the file is the same, byte
// for byte, on one thread or four.
void tst_PdfText::sameBytesWhateverTheThreads() {
    ZP_NEED_FONTS();
    const auto write = [&](int threads) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CanvasPen pen([] { return PrinterResolution{}; });
        PdfRecordDocument document(out, Layout, QStringLiteral("t"), threads);
        PdfRecordDocument::Pages pages(document, pen);
        for (int p = 0; p < 6; ++p) {
            PageRecord page;
            for (int row = 0; row < 40; ++row) {
                const std::string text =
                    std::to_string(row) + " नमस्ते क्षत्रिय مَرْحَبًا لا office " + std::to_string(p);
                page.text(700, float(700 + row * 300), text, Plain);
            }
            document.add(pages.make(page));
        }
        document.finish();
        return out.data();
    };
    const QByteArray one = write(1);
    QVERIFY(one.startsWith("%PDF-1."));
    QCOMPARE(QCryptographicHash::hash(write(4), QCryptographicHash::Sha256).toHex(),
             QCryptographicHash::hash(one, QCryptographicHash::Sha256).toHex());
}

void tst_PdfText::wordShapedAloneOrBesideAnotherScript_data() {
    QTest::addColumn<QString>("beside");
    QTest::newRow("a Devanagari letter") << QString::fromUtf8(" क");
    QTest::newRow("an Arabic word") << QString::fromUtf8(" سلام");
    QTest::newRow("a combining mark") << QString::fromUtf8(" e\u0301");
}

// A text laid out straight from the report's face and the same text shaped with a character
// that needs shaping beside it give its words the same glyphs in the same places: the shaping
// adds no ligatures of its own (this face has ffi, fl and ff).
void tst_PdfText::wordShapedAloneOrBesideAnotherScript() {
    ZP_NEED_FONTS();
    QFETCH(QString, beside);
    const QString word = QStringLiteral("office fluffy");
    TextShaper shaper(CanvasDpi);
    const TextShaper::Shaped alone = shaper.shape(Plain, word.toStdString());
    QCOMPARE(alone.runs.size(), 1);
    const QRawFont face = alone.runs.front().rawFont();
    const TextShaper::Shaped mixed = shaper.shape(Plain, (word + beside).toStdString());
    // The word's glyphs, left to right, wherever the layout put them among its runs.
    std::vector<std::pair<double, quint32>> placed;
    for (const QGlyphRun& run : mixed.runs) {
        if (run.rawFont().familyName() != face.familyName())
            continue;
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < ids.size() && i < positions.size(); ++i)
            if (positions[i].x() < alone.widthPx - 1)
                placed.emplace_back(positions[i].x(), ids[i]);
    }
    std::sort(placed.begin(), placed.end());
    QList<quint32> glyphs;
    for (const auto& [x, id] : placed)
        glyphs.push_back(id);
    QCOMPARE(glyphs, alone.runs.front().glyphIndexes());
    const QList<QPointF> expected = alone.runs.front().positions();
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(qAbs(placed[std::size_t(i)].first - expected[i].x()) < 0.01,
                 qPrintable(QStringLiteral("glyph %1: %2 against %3")
                                .arg(i)
                                .arg(placed[std::size_t(i)].first)
                                .arg(expected[i].x())));
}

int main(int argc, char** argv) {
    const QTemporaryDir folder;
    const zp::test::PrivateFonts own = zp::test::PrivateFonts::ofFiles(
        folder.path(), Faces, {QStringLiteral("DejaVu Sans"), {QStringLiteral("Arial")}});
    if (!own.isValid())
        qFatal("cannot write the font configuration");
    qputenv("FONTCONFIG_FILE", QFile::encodeName(own.configFile()));
    fonts = &own;
    QGuiApplication app(argc, argv);
    tst_PdfText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PdfText.moc"
