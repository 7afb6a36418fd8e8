#include "platform/core/ErrorNumbers.h"
#include "platform/pdf/PdfContent.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfFont.h"
#include "platform/pdf/PdfFonts.h"
#include "platform/pdf/PdfImages.h"
#include "platform/pdf/PdfPage.h"
#include "tests/support/PrivateFonts.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <string>

using namespace zp;

Q_DECLARE_METATYPE(std::function<void(zp::PdfContent&)>)

namespace {

const QString DejaVu = QStringLiteral("truetype/dejavu/DejaVuSans.ttf");

// A page of 100 by 200 points whose canvas unit is a point, from the paper's top-left.
PdfPage::Geometry pointPage() {
    return {QSizeF(100, 200), QPointF(), 1.0};
}

QString streamOf(const PdfPage& page) {
    PdfPage::Content content;
    page.content(content);
    return QString::fromStdString(content.stream);
}

QGlyphRun runOf(const QRawFont& face, std::uint32_t glyph, QPointF at) {
    QGlyphRun run;
    run.setRawFont(face);
    run.setGlyphIndexes({glyph});
    run.setPositions({at});
    return run;
}

} // namespace

// The bytes the writer makes of a page and of a document's own objects: each operator, a known
// page's content stream, the font dictionaries and the cross-reference table.
class tst_PdfContent final : public QObject {
    Q_OBJECT

private slots:
    void operatorsAreSpeltOneEach_data();
    void operatorsAreSpeltOneEach();
    void boxesAreBatchedByColourAndKind();
    void linesAndImagesLieOverOutlines();
    void textIsPositionedAndMarked();
    void tailNamesEveryObjectWhereItIs();
    void fontDictionariesNameTheirParts();
    void unreadableFacesFailAsFonts();
};

void tst_PdfContent::operatorsAreSpeltOneEach_data() {
    using Write = std::function<void(PdfContent&)>;
    QTest::addColumn<Write>("write");
    QTest::addColumn<QByteArray>("spelt");
    QTest::newRow("fill colour") << Write([](PdfContent& c) { c.fillRgb(qRgb(255, 128, 0)); })
                                 << QByteArray("1 0.502 0 rg\n");
    QTest::newRow("stroke colour") << Write([](PdfContent& c) { c.strokeRgb(qRgb(0, 0, 1)); })
                                   << QByteArray("0 0 0.004 RG\n");
    QTest::newRow("line width") << Write([](PdfContent& c) { c.lineWidth(50); }) << QByteArray("0.05 w\n");
    QTest::newRow("rect, fill, even-odd fill, stroke") << Write([](PdfContent& c) {
        c.rect(10000, -2500, 300, 0);
        c.fill();
        c.fillEvenOdd();
        c.stroke();
    }) << QByteArray("10 -2.5 0.3 0 re\nf\nf*\nS\n");
    QTest::newRow("a stroked line with round ends, in a state of its own") << Write([](PdfContent& c) {
        c.save();
        c.roundEnds();
        c.moveTo(1500, 2000);
        c.lineTo(3000, -250);
        c.stroke();
        c.restore();
    }) << QByteArray("q\n1 J 1 j\n1.5 2 m\n3 -0.25 l\nS\nQ\n");
    QTest::newRow("an image drawn on its box") << Write([](PdfContent& c) {
        c.placeUnitSquare(10000, 20500, 16000, 8000);
        c.image(12);
    }) << QByteArray("16 0 0 8 10 20.5 cm\n/Im12 Do\n");
    QTest::newRow("text object, font, move") << Write([](PdfContent& c) {
        c.beginText();
        c.font(3, 10500);
        c.moveText(-72000, 1);
        c.endText();
    }) << QByteArray("BT\n/F3 10.5 Tf\n-72 0.001 Td\nET\n");
    QTest::newRow("positioned show: glyphs share a string, adjustments split it") << Write([](PdfContent& c) {
        c.beginShow();
        c.showGlyph(0x24);
        c.showGlyph(0x0102);
        c.showAdjust(-12);
        c.showAdjust(3);
        c.showGlyph(0xABCD);
        c.endShow();
    }) << QByteArray("[<00240102>-12 3<ABCD>] TJ\n");
    QTest::newRow("positioned show ending on an adjustment") << Write([](PdfContent& c) {
        c.beginShow();
        c.showAdjust(40);
        c.endShow();
        c.endShow(); // none open: nothing
    }) << QByteArray("[40] TJ\n");
    QTest::newRow("marked content with its actual text") << Write([](PdfContent& c) {
        const std::u16string text = u"fi\U0001F600";
        c.beginActualText(text.data(), std::uint32_t(text.size()));
        c.endMarked();
    }) << QByteArray("/Span <</ActualText <FEFF00660069D83DDE00>>> BDC\nEMC\n");
}

void tst_PdfContent::operatorsAreSpeltOneEach() {
    using Write = std::function<void(PdfContent&)>;
    QFETCH(Write, write);
    QFETCH(QByteArray, spelt);
    std::string out = "x\n";
    PdfContent content(out);
    write(content);
    QCOMPARE(QByteArray::fromStdString(out), "x\n" + spelt);
}

// Fills of one colour are one path, outlines one path per colour and width (a new width is set
// anew), a frame of unequal sides its own even-odd fill; y turns upwards from the paper's foot.
void tst_PdfContent::boxesAreBatchedByColourAndKind() {
    PdfFonts fonts;
    PdfPage page(fonts, pointPage());
    page.fill(QRectF(10, 20, 30, 40), Qt::black);
    page.fill(QRectF(50, 20, 10, 10), Qt::black);
    page.fill(QRectF(70, 20, 10, 10), Qt::red);
    page.outline(QRectF(10, 100, 20, 20), Qt::blue, QSizeF(2, 2));
    page.outline(QRectF(40, 100, 20, 20), Qt::blue, QSizeF(2, 2));
    page.outline(QRectF(10, 130, 20, 20), Qt::blue, QSizeF(1, 1));
    page.outline(QRectF(70, 100, 20, 20), Qt::blue, QSizeF(1, 3));
    page.numberFaces();
    QCOMPARE(streamOf(page), QStringLiteral("10 140 30 40 re\n"
                                            "50 170 10 10 re\n"
                                            "f\n"
                                            "1 0 0 rg\n"
                                            "70 170 10 10 re\n"
                                            "f\n"
                                            "0 0 1 RG\n"
                                            "2 w\n"
                                            "11 81 18 18 re\n"
                                            "41 81 18 18 re\n"
                                            "S\n"
                                            "1 w\n"
                                            "10.5 50.5 19 19 re\n"
                                            "S\n"
                                            "0 0 1 rg\n"
                                            "70 80 20 20 re\n"
                                            "71 83 18 14 re\n"
                                            "f*\n"));
}

// Lines and images come after the outlines held before them, each in a graphics state of its
// own; a fill over a held image or line waits for it. An image is numbered by its pixels: the same
// pixels again, shared or not, are the same image, whose pixels the first page to draw it makes.
void tst_PdfContent::linesAndImagesLieOverOutlines() {
    PdfFonts fonts;
    PdfImages images;
    const auto pixels = [](std::uint32_t argb) { return PageImage::make(2, 1, {argb, 0xFF000000u}); };
    PdfPage page(fonts, pointPage());
    page.outline(QRectF(10, 100, 20, 20), Qt::blue, QSizeF(1, 1));
    page.image(QRectF(12, 102, 8, 4), pixels(0x80FF0000u));
    page.line(QLineF(20, 110, 25, 115), 2, Qt::black);
    page.fill(QRectF(11, 101, 4, 4), Qt::red); // over the image
    page.image(QRectF(50, 10, 8, 4), pixels(0xFF00FF00u));
    page.image(QRectF(60, 10, 8, 4), pixels(0x80FF0000u)); // the first one's pixels again
    page.numberImages(images);
    QCOMPARE(streamOf(page), QStringLiteral("0 0 1 RG\n"
                                            "1 w\n"
                                            "10.5 80.5 19 19 re\n"
                                            "S\n"
                                            "q\n"
                                            "8 0 0 4 12 94 cm\n"
                                            "/Im0 Do\n"
                                            "Q\n"
                                            "q\n"
                                            "1 J 1 j\n"
                                            "0 0 0 RG\n"
                                            "2 w\n"
                                            "20 90 m\n"
                                            "25 85 l\n"
                                            "S\n"
                                            "Q\n"
                                            "1 0 0 rg\n"
                                            "11 95 4 4 re\n"
                                            "f\n"
                                            "q\n"
                                            "8 0 0 4 50 186 cm\n"
                                            "/Im1 Do\n"
                                            "Q\n"
                                            "q\n"
                                            "8 0 0 4 60 186 cm\n"
                                            "/Im0 Do\n"
                                            "Q\n"));
    // A fill over a held line's end only.
    PdfPage alone(fonts, pointPage());
    alone.line(QLineF(70, 150, 80, 160), 2, Qt::black);
    alone.fill(QRectF(79, 159, 4, 4), Qt::red);
    QCOMPARE(streamOf(alone), QStringLiteral("q\n1 J 1 j\n0 0 0 RG\n2 w\n70 50 m\n80 40 l\nS\nQ\n"
                                             "1 0 0 rg\n79 37 4 4 re\nf\n"));
    PdfPage::Content content;
    page.content(content);
    QCOMPARE(content.images.size(), std::size_t(2));
    QCOMPARE(content.images[0].number, 0);
    QCOMPARE(QByteArray::fromStdString(content.images[0].rgb), QByteArray("\xFF\0\0\0\0\0", 6));
    QCOMPARE(QByteArray::fromStdString(content.images[0].alpha), QByteArray("\x80\xFF", 2));
    QVERIFY(content.images[1].alpha.empty()); // opaque: no mask
    // A later page drawing the same pixels names the same image and makes none.
    PdfPage next = page.successor();
    next.image(QRectF(50, 10, 8, 4), pixels(0xFF00FF00u));
    next.numberImages(images);
    next.content(content);
    QVERIFY(content.images.empty());
    QVERIFY(content.stream.find("/Im1 Do") != std::string::npos);
}

// Runs on one baseline move from the line before; a cluster the face's map cannot tell (one
// glyph for "fi") is a marked span inside the text object; a colour is set before the text.
void tst_PdfContent::textIsPositionedAndMarked() {
    ZP_FONT_FILE_OR_SKIP(file, DejaVu);
    const QRawFont face(file, 12);
    QVERIFY(face.isValid());
    const QList<quint32> ids = face.glyphIndexesForString(QStringLiteral("AB"));
    QCOMPARE(ids.size(), 2);
    PdfFonts fonts;
    PdfPage page(fonts, pointPage());
    page.text(QPointF(10, 20), {runOf(face, ids[0], QPointF(0, 0))}, GlyphClusters(), Qt::black);
    page.text(QPointF(30, 20), {runOf(face, ids[0], QPointF(0, 0))}, GlyphClusters(), Qt::black);
    GlyphClusters ligature;
    ligature.text = QStringLiteral("fi");
    ligature.clusters = {{1, 0, 2, false}};
    page.text(QPointF(10, 50.5), {runOf(face, ids[1], QPointF(0, 0))}, ligature, Qt::red);
    page.numberFaces();
    const auto hex = [](quint32 id) {
        return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
    };
    QCOMPARE(streamOf(page), QStringLiteral("BT\n"
                                            "/F0 12 Tf\n"
                                            "10 180 Td\n"
                                            "[<%1>] TJ\n"
                                            "20 0 Td\n"
                                            "[<%1>] TJ\n"
                                            "1 0 0 rg\n"
                                            "-20 -30.5 Td\n"
                                            "/Span <</ActualText <FEFF00660069>>> BDC\n"
                                            "[<%2>] TJ\n"
                                            "EMC\n"
                                            "ET\n")
                                 .arg(hex(ids[0]), hex(ids[1])));
}

// A document of one page and no text: its objects after the page's in the order the tail
// writes them, and a cross-reference table whose every entry is where its object starts.
void tst_PdfContent::tailNamesEveryObjectWhereItIs() {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        PdfDocument document(out, {QStringLiteral("T"), QStringLiteral("Z")}, 1);
        PdfPage page = document.newPage({QSizeF(612, 792.5), QPointF(), 1.0});
        page.fill(QRectF(0, 0, 10, 10), Qt::black);
        document.addPage(std::move(page));
        document.finish();
    }
    const QByteArray file = out.data();
    QVERIFY(file.startsWith("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n5 0 obj\n<< /Length "));
    const qsizetype page = file.indexOf("6 0 obj\n");
    QVERIFY(page > 0);
    const QByteArray tail = file.mid(page);
    const qsizetype xref = tail.indexOf("xref\n");
    QCOMPARE(tail.left(xref),
             QByteArray("6 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792.5] "
                        "/Resources 3 0 R /Contents 5 0 R >>\nendobj\n"
                        "3 0 obj\n<< /Font << >> /ProcSet [/PDF /Text] >>\nendobj\n"
                        "2 0 obj\n<< /Type /Pages /Kids [6 0 R] /Count 1 >>\nendobj\n"
                        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                        "4 0 obj\n<< /Title <FEFF0054> /Creator <FEFF005A> /Producer <FEFF005A> "
                        ">>\nendobj\n"));
    QByteArray table("xref\n0 7\n0000000000 65535 f \n");
    for (int object = 1; object <= 6; ++object) {
        const qsizetype at = file.indexOf("\n" + QByteArray::number(object) + " 0 obj\n") + 1;
        QVERIFY2(at > 0, qPrintable(QString::number(object)));
        table += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    }
    table += "trailer\n<< /Size 7 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(page + xref) +
             "\n%%EOF\n";
    QCOMPARE(tail.mid(xref), table);
}

// A TrueType face is a Type 0 font over a CIDFontType2 of its subset, with its widths, its
// descriptor, its program, its ToUnicode map and its CID-to-glyph map, each named by reference.
void tst_PdfContent::fontDictionariesNameTheirParts() {
    ZP_FONT_FILE_OR_SKIP(file, DejaVu);
    const QRawFont face(file, 10);
    QVERIFY(face.isValid());
    const QList<quint32> ids = face.glyphIndexesForString(QStringLiteral("A"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        PdfDocument document(out, {QStringLiteral("T"), QStringLiteral("Z")}, 1);
        PdfPage page = document.newPage({QSizeF(100, 100), QPointF(), 1.0});
        page.text(QPointF(10, 10), {runOf(face, ids[0], QPointF())}, GlyphClusters(), Qt::black);
        document.addPage(std::move(page));
        document.finish();
    }
    const QString file_ = QString::fromLatin1(out.data());
    const QString tag = QStringLiteral("[A-Z]{6}\\+DejaVuSans");
    const QString id = QString::number(ids[0]);
    const QStringList expected = {
        QStringLiteral("\n7 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /%1 /Encoding /Identity-H "
                       "/DescendantFonts \\[8 0 R\\] /ToUnicode 11 0 R >>\nendobj\n")
            .arg(tag),
        QStringLiteral(
            "\n8 0 obj\n<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%1 /CIDSystemInfo << "
            "/Registry \\(Adobe\\) /Ordering \\(Identity\\) /Supplement 0 >> /FontDescriptor 9 0 R "
            "/DW 0 /W \\[%2 \\[[0-9.]+\\]\\] /CIDToGIDMap 12 0 R >>\nendobj\n")
            .arg(tag, id),
        QStringLiteral("\n9 0 obj\n<< /Type /FontDescriptor /FontName /%1 /Flags 32 /FontBBox \\[[-0-9 ]+\\] "
                       "/ItalicAngle 0 /Ascent [0-9]+ /Descent -[0-9]+ /CapHeight [0-9]+ /StemV [0-9]+ "
                       "/FontFile2 10 0 R >>\nendobj\n")
            .arg(tag),
        QStringLiteral("\n10 0 obj\n<< /Length [0-9]+ /Filter /FlateDecode /Length1 [0-9]+ >>\nstream\n"),
        QStringLiteral("\n11 0 obj\n<< /Length [0-9]+ /Filter /FlateDecode >>\nstream\n"),
        QStringLiteral("\n12 0 obj\n<< /Length [0-9]+ /Filter /FlateDecode >>\nstream\n"),
        QStringLiteral("\n3 0 obj\n<< /Font << /F0 7 0 R >> /ProcSet \\[/PDF /Text\\] >>\nendobj\n"),
    };
    for (const QString& pattern : expected)
        QVERIFY2(QRegularExpression(pattern).match(file_).hasMatch(), qPrintable(pattern));
}

void tst_PdfContent::unreadableFacesFailAsFonts() {
    const QRawFont none;
    const auto number = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Failure& failure) {
            return failure.number();
        } catch (...) {
            return -1;
        }
        return 0;
    };
    const int fontNotAvailable = int(ErrorNumber::FontNotAvailable);
    QCOMPARE(number([&] { (void)PdfFont::keyOf(none); }), fontNotAvailable);
    QCOMPARE(number([&] { PdfFont font(none); }), fontNotAvailable);
    PdfFonts fonts;
    QCOMPARE(number([&] { (void)fonts.face(none); }), fontNotAvailable);
}

QTEST_MAIN(tst_PdfContent)
#include "tst_PdfContent.moc"
