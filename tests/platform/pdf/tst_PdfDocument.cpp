#include "platform/core/ErrorNumbers.h"
#include "platform/devices/PdfRecordDocument.h"
#include "platform/devices/QtPdfWriterDocument.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfFont.h"
#include "platform/text/TextShaper.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrivateFonts.h"
#include "tests/support/SmallReport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <future>
#include <hb.h>
#include <memory>
#include <new>
#include <string_view>
#include <thread>

using namespace zp;
using zp::test::PdfFile;
using zp::test::PrivateFonts;

namespace {

constexpr int CanvasDpi = 1440;
constexpr int RenderDpi = 150;
// One canvas unit is a twip: 72 / 1440 = 0.05 point.
constexpr double PointsPerTwip = 72.0 / CanvasDpi;

// Returns what the program printed, with errors merged in so that warnings are seen too. If it
// cannot be started or takes longer than 20 seconds, exitCode is left untouched; callers set it to
// -1 beforehand so that this reads as a failure.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return QStringLiteral("(%1 did not finish)").arg(program);
    // After a crash the exit code has no meaning, so -1 stands for it.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The hidden window of a device that takes some bytes, then fails: a disk that fills up. The
// write that passes its room is refused, or taken only as far as there is room (as a disk
// does), or fails with an exception (as memory running out in the device does).
class FillingDevice final : public QIODevice {
public:
    enum class Full { Refuses, TakesPart, Throws };
    FillingDevice(qint64 room, Full full)
        : room_(room)
        , full_(full) {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (size > room_) {
            if (full_ == Full::Throws)
                throw std::bad_alloc();
            if (full_ == Full::Refuses || room_ == 0)
                return -1;
            size = room_;
        }
        room_ -= size;
        return size;
    }

private:
    qint64 room_;
    Full full_;
};

// Lines of text in one face, each a glyph run as the face places it (its own advances), on
// baselines 20 points apart, in twips.
QList<QGlyphRun> linesOf(const QRawFont& face, const QStringList& lines) {
    QList<QGlyphRun> runs;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<quint32> glyphs = face.glyphIndexesForString(lines[i]);
        const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        QList<QPointF> positions;
        double x = 36 / PointsPerTwip;
        for (const QPointF& a : advances) {
            positions.push_back(QPointF(x, (100 + 20 * double(i)) / PointsPerTwip));
            x += a.x();
        }
        QGlyphRun run;
        run.setRawFont(face);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        runs.push_back(run);
    }
    return runs;
}

// The uncompressed length each embedded TrueType program declares (/Length1) and its own, as
// qpdf decodes it.
QList<QPair<qint64, qint64>> declaredAndActualPrograms(const QString& pdf) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                                        QStringLiteral("--json-stream-data=inline"),
                                        QStringLiteral("--decode-level=generalized"), pdf});
    if (!qpdf.waitForFinished(20000))
        return {};
    const QJsonObject objects = QJsonDocument::fromJson(qpdf.readAllStandardOutput())
                                    .object()[QStringLiteral("qpdf")]
                                    .toArray()[1]
                                    .toObject();
    QList<QPair<qint64, qint64>> found;
    for (const QJsonValue object : objects) {
        const QJsonObject stream = object.toObject()[QStringLiteral("stream")].toObject();
        const QJsonObject dict = stream[QStringLiteral("dict")].toObject();
        if (dict.contains(QStringLiteral("/Length1")))
            found.push_back(
                {qint64(dict[QStringLiteral("/Length1")].toInteger()),
                 QByteArray::fromBase64(stream[QStringLiteral("data")].toString().toLatin1()).size()});
    }
    return found;
}

} // namespace

class tst_PdfDocument final : public QObject {
    Q_OBJECT

private slots:
    void pagesReadMeasureAndLookAsQtWrites_data();
    void pagesReadMeasureAndLookAsQtWrites();
    void sameBytesWhateverTheThreads();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    void fileLargerThanTenMegabytesIsWrittenWhole();
    void facesShowAndGiveBackTheirGlyphs_data();
    void facesShowAndGiveBackTheirGlyphs();
    void cidToGlyphMap();
    void copiesShareTheirPages();
    void keptGlyphsDrawWhatWasMeasured_data();
    void keptGlyphsDrawWhatWasMeasured();
    void imagesAndLinesAsQtWritesThem();
};

void tst_PdfDocument::pagesReadMeasureAndLookAsQtWrites_data() {
    QTest::addColumn<int>("dpiX");
    QTest::addColumn<int>("dpiY");
    QTest::newRow("square pixel, 300 dpi") << 300 << 300;
    QTest::newRow("pixel not square, 600x300 dpi") << 600 << 300;
}

// The writer must show what Qt's writer shows: the same text with every word where it was, the
// same rendering, a file that checks clean, with its faces embedded as subsets, no larger.
void tst_PdfDocument::pagesReadMeasureAndLookAsQtWrites() {
    QFETCH(int, dpiX);
    QFETCH(int, dpiY);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Paper and unprintable margins as a printer gives them: not whole points.
    const QMarginsF margins(6.35, 4.23, 6.35, 4.23);
    const QPageLayout layout(
        QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, margins, QPageLayout::Millimeter, margins);
    const std::vector<PageRecord> pages = zp::test::smallReport(2);
    const QSizeF paper = layout.fullRectPoints().size();
    const QString qtFile = dir.filePath(QStringLiteral("qt.pdf")),
                  ownFile = dir.filePath(QStringLiteral("own.pdf"));
    {
        QFile out(qtFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        CanvasPen pen = zp::test::penAt(dpiX, dpiY);
        zp::test::writeQtPdf(out, layout, pen, QStringLiteral("Quarterly report"), pages);
    }
    {
        QFile out(ownFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        CanvasPen pen = zp::test::penAt(dpiX, dpiY);
        zp::test::writeOwnPdf(out, layout, pen, QStringLiteral("Quarterly report"), pages, 2);
    }
    int exitCode = -1;
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), ownFile}, &exitCode);
    QVERIFY2(exitCode == 0 && !check.contains(QStringLiteral("WARNING")), qPrintable(check));
    // Every face (the report's plain and bold, and the fallback) embedded, subset, with text.
    const QStringList fonts =
        run(QStringLiteral("pdffonts"), {ownFile}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY2(fonts.size() >= 3, qPrintable(fonts.join(u'\n')));
    for (const QString& font : fonts)
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+ +CID TrueType +Identity-H +yes yes yes "))
                .match(font)
                .hasMatch(),
            qPrintable(font));
    const PdfFile qt(qtFile), own(ownFile);
    QCOMPARE(own.pageCount(), 2);
    QCOMPARE(own.title(), QStringLiteral("Quarterly report"));
    QCOMPARE(own.pageSize(1), qt.pageSize(1));
    const QRectF page(QPointF(0, 0), paper);
    for (int p = 1; p <= 2; ++p) {
        const QString text = own.text(p);
        QVERIFY2(text.contains(QStringLiteral("Caf\u00e9 y\u00e9 %1-11").arg(p)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\u10e5\u10d0\u10e0\u10d7\u10e3\u10da\u10d8")),
                 qPrintable(text));
        QCOMPARE(text, qt.text(p));
        const QList<PdfFile::Word> expected = qt.words(p), words = own.words(p);
        QCOMPARE(words.size(), expected.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            QCOMPARE(words[i].text, expected[i].text);
            const QRectF a = words[i].box, b = expected[i].box;
            QVERIFY2(std::abs(a.left() - b.left()) <= 0.1 && std::abs(a.right() - b.right()) <= 0.1 &&
                         std::abs(a.top() - b.top()) <= 0.1 && std::abs(a.bottom() - b.bottom()) <= 0.1,
                     qPrintable(QStringLiteral("%1: %2,%3-%4,%5 against %6,%7-%8,%9")
                                    .arg(words[i].text)
                                    .arg(a.left())
                                    .arg(a.top())
                                    .arg(a.right())
                                    .arg(a.bottom())
                                    .arg(b.left())
                                    .arg(b.top())
                                    .arg(b.right())
                                    .arg(b.bottom())));
        }
        QCOMPARE(PdfFile::darkPixelsApart(own.render(p, page, RenderDpi), qt.render(p, page, RenderDpi)), 0L);
    }
}

// Pages are made on as many threads as there are; the file must not show how many. Nor may it be
// larger than Qt's once there are pages enough that the fonts' hinting (kept whole) is not most
// of it.
void tst_PdfDocument::sameBytesWhateverTheThreads() {
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const std::vector<PageRecord> pages = zp::test::smallReport(30);
    const auto write = [&](int threads) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CanvasPen pen = zp::test::penAt(300, 300);
        zp::test::writeOwnPdf(out, layout, pen, QStringLiteral("t"), pages, threads);
        return out.data();
    };
    const QByteArray one = write(1);
    QVERIFY(one.startsWith("%PDF-1."));
    QCOMPARE(QCryptographicHash::hash(write(4), QCryptographicHash::Sha256).toHex(),
             QCryptographicHash::hash(one, QCryptographicHash::Sha256).toHex());
    QCOMPARE(write(1), one);
    QBuffer qt;
    qt.open(QIODevice::WriteOnly);
    {
        CanvasPen pen = zp::test::penAt(300, 300);
        zp::test::writeQtPdf(qt, layout, pen, QStringLiteral("t"), pages);
    }
    QVERIFY2(one.size() <= qt.data().size(),
             qPrintable(QStringLiteral("%1 > %2").arg(one.size()).arg(qt.data().size())));
}

// A full disk half-way through is a failure, not a shorter file said to be whole; a finish asked
// again says so again.
void tst_PdfDocument::failedWriteIsReported_data() {
    QTest::addColumn<int>("full"); // FillingDevice::Full
    QTest::addColumn<int>("room");
    QTest::newRow("write refused") << int(FillingDevice::Full::Refuses) << 3000;
    QTest::newRow("write taken in part") << int(FillingDevice::Full::TakesPart) << 3000;
    QTest::newRow("write taken in part, one byte short") << int(FillingDevice::Full::TakesPart) << -1;
    QTest::newRow("write throws") << int(FillingDevice::Full::Throws) << 3000;
}

void tst_PdfDocument::failedWriteIsReported() {
    QFETCH(int, full);
    QFETCH(int, room);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const auto draw = [&](QIODevice& out) {
        TextShaper shaper(CanvasDpi);
        auto document = std::make_unique<PdfDocument>(
            out, PdfDocument::Info{QStringLiteral("t"), QStringLiteral("ZorvanePrint")}, 2);
        for (int p = 0; p < 5; ++p) {
            PdfPage page =
                document->newPage({layout.fullRect(QPageLayout::Point).size(), QPointF(), PointsPerTwip});
            for (int row = 0; row < 50; ++row)
                page.text(QPointF(700, 300 + row * 300),
                          shaper.shape({10, false, false}, "Row " + std::to_string(row)).runs,
                          GlyphClusters(), Qt::black);
            document->addPage(std::move(page));
        }
        return document;
    };
    if (room < 0) { // the whole file but its last byte
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        draw(whole)->finish();
        room = int(whole.data().size()) - 1;
    }
    FillingDevice out(room, FillingDevice::Full(full));
    const std::unique_ptr<PdfDocument> document = draw(out);
    if (full == int(FillingDevice::Full::Throws)) {
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, document->finish());
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, document->finish());
        return;
    }
    for (int ask = 0; ask < 2; ++ask) {
        try {
            document->finish();
            QFAIL("a document whose write failed finished");
        } catch (const Failure& failure) {
            QCOMPARE(failure.number(), int(ErrorNumber::FileNotWritable));
        }
    }
    QVERIFY(document->failed());
}

// The cross-reference table's offsets have ten digits: a file past 10 MB (of the 10 GB they
// reach) is still written whole, every object where the table says.
void tst_PdfDocument::fileLargerThanTenMegabytesIsWrittenWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.pdf"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    PdfDocument document(out, {QStringLiteral("large"), QStringLiteral("ZorvanePrint")}, 4);
    // Boxes at scattered places compress poorly: some 12 MB in all.
    quint32 seed = 1;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int p = 0; p < 64; ++p) {
        PdfPage page = document.newPage({QSizeF(595, 842), QPointF(), PointsPerTwip});
        for (int box = 0; box < 12000; ++box)
            page.fill(QRectF(next() % 11000, next() % 16000, 1 + next() % 900, 1 + next() % 900),
                      QColor::fromRgb(next() & 0xffffff));
        document.addPage(std::move(page));
    }
    document.finish();
    QVERIFY(!document.failed());
    out.close();
    QVERIFY2(QFileInfo(path).size() > 10'000'000, qPrintable(QString::number(QFileInfo(path).size())));
    int exitCode = -1;
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &exitCode);
    QVERIFY2(exitCode == 0 && !check.contains(QLatin1String("WARNING")), qPrintable(check.left(2000)));
    QCOMPARE(PdfFile(path).pageCount(), 64);
}

void tst_PdfDocument::facesShowAndGiveBackTheirGlyphs_data() {
    QTest::addColumn<QString>("font"); // under /usr/share/fonts
    QTest::addColumn<QList<QStringList>>("pages");
    const QString dejaVu = QStringLiteral("truetype/dejavu/DejaVuSans.ttf");
    QTest::newRow("CFF outlines (.otf)")
        << QStringLiteral("opentype/urw-base35/NimbusSans-Regular.otf")
        << QList<QStringList>{
               {QStringLiteral("Nimbus Sans \u00c6\u00d8 Wafer"), QStringLiteral("quick brown fox")}};
    QTest::newRow("beyond U+FFFF") << dejaVu
                                   << QList<QStringList>{
                                          {QStringLiteral("\U00010300\U00010301\U00010302 abc")}};
    // Latin-1, Greek and Cyrillic letters: some 160 glyphs, past a CMap block of a hundred.
    QStringList many;
    for (const auto& [from, to] :
         {std::pair(0xC0, 0xFF), std::pair(0x391, 0x3A9), std::pair(0x3B1, 0x3C9), std::pair(0x410, 0x44F)}) {
        QString line;
        for (char16_t c = char16_t(from); c <= char16_t(to); ++c)
            if (c != 0x3A2 && c != 0xD7 && c != 0xF7)
                line += QChar(c);
        many.push_back(line.left(32));
        many.push_back(line.mid(32));
    }
    many.removeAll(QString());
    QTest::newRow("more than 100 glyphs") << dejaVu << QList<QStringList>{many};
    // Glyphs 68 and 69: the second page's only glyph is numbered one past the first's.
    QTest::newRow("a glyph just past the highest so far")
        << dejaVu << QList<QStringList>{{QStringLiteral("a")}, {QStringLiteral("b")}};
}

// Every face the writer embeds shows its own glyphs, gives its text back to extraction, and
// declares its program's uncompressed length.
void tst_PdfDocument::facesShowAndGiveBackTheirGlyphs() {
    QFETCH(QString, font);
    QFETCH(QList<QStringList>, pages);
    ZP_FONT_FILE_OR_SKIP(file, font);
    const QRawFont face(file, 10 / PointsPerTwip);
    QVERIFY(face.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QSizeF paper(595, 842);
    const QString ownFile = dir.filePath(QStringLiteral("own.pdf"));
    {
        QFile out(ownFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        PdfDocument document(out, {QStringLiteral("t"), QStringLiteral("ZorvanePrint")}, 1);
        for (const QStringList& lines : pages) {
            PdfPage page = document.newPage({paper, QPointF(), PointsPerTwip});
            page.text(QPointF(), linesOf(face, lines), GlyphClusters(), Qt::black);
            document.addPage(std::move(page));
        }
        document.finish();
    }
    int exitCode = -1;
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), ownFile}, &exitCode);
    QVERIFY2(exitCode == 0 && !check.contains(QStringLiteral("WARNING")), qPrintable(check));
    const PdfFile own(ownFile);
    const QRectF page(QPointF(0, 0), paper);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QImage shown = own.render(int(p) + 1, page, RenderDpi);
        QVERIFY(!shown.isNull());
        // The face's own outlines, filled where the page puts them: what its glyphs must look like.
        QImage outlines(shown.size(), QImage::Format_RGB32);
        outlines.fill(Qt::white);
        {
            QPainter painter(&outlines);
            painter.scale(RenderDpi * PointsPerTwip / 72, RenderDpi * PointsPerTwip / 72);
            for (const QGlyphRun& run : linesOf(face, pages[p]))
                for (qsizetype g = 0; g < run.glyphIndexes().size(); ++g)
                    painter.fillPath(face.pathForGlyph(run.glyphIndexes()[g]).translated(run.positions()[g]),
                                     Qt::black);
        }
        QCOMPARE(own.text(int(p) + 1).split(u'\n', Qt::SkipEmptyParts).join(u'\n').remove(u'\f').trimmed(),
                 pages[p].join(u'\n'));
        QCOMPARE(PdfFile::darkPixelsApart(shown, outlines), 0L);
    }
    const auto programs = declaredAndActualPrograms(ownFile);
    if (face.fontTable("CFF ").isEmpty())
        QCOMPARE(programs.size(), qsizetype(1));
    for (const auto& [declared, actual] : programs)
        QCOMPARE(declared, actual);
}

// The map from character ids (the face's own glyph numbers) to the subset's glyphs: two bytes for
// each id up to the highest used, each used one to the subset glyph with that glyph's outline and
// advance (an unused one to glyph 0, or to the glyph kept as a part of a used one). A map that
// never ends fails here in seconds.
void tst_PdfDocument::cidToGlyphMap() {
    ZP_FONT_FILE_OR_SKIP(file, QStringLiteral("truetype/liberation/LiberationSans-Regular.ttf"));
    const QRawFont face(file, 10);
    QVERIFY(face.isValid());
    const auto font = std::make_shared<PdfFont>(face);
    std::vector<bool> used(font->glyphCount(), false);
    const std::uint32_t last = font->glyphCount() - 1;
    for (std::uint32_t g : {3u, 36u, 37u, 68u, 300u, 301u, last})
        used[g] = true;
    auto made = std::make_shared<std::promise<PdfFont::Subset>>();
    std::future<PdfFont::Subset> subset = made->get_future();
    std::thread([font, used, made] {
        try {
            made->set_value(font->subset(used));
        } catch (...) {
            made->set_exception(std::current_exception());
        }
    }).detach();
    if (subset.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        QFAIL("the subset and its CID-to-glyph map took more than 10 s");
    const PdfFont::Subset s = subset.get();
    QCOMPARE(s.cidToGid.size(), qsizetype(2 * (last + 1)));

    const auto hbFont = [](hb_blob_t* blob) {
        hb_face_t* f = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        hb_font_t* opened = hb_font_create(f);
        hb_face_destroy(f);
        return std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)>(opened, &hb_font_destroy);
    };
    const auto before = hbFont(hb_blob_create_from_file(QFile::encodeName(file).constData()));
    const auto after = hbFont(hb_blob_create(s.fontFile.constData(), unsigned(s.fontFile.size()),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    const unsigned subsetGlyphs = hb_face_get_glyph_count(hb_font_get_face(after.get()));
    for (std::uint32_t cid = 0; cid <= last; ++cid) {
        const std::uint32_t gid =
            (std::uint32_t(std::uint8_t(s.cidToGid[2 * cid])) << 8) | std::uint8_t(s.cidToGid[2 * cid + 1]);
        // An id no page used maps to nothing, or to the glyph the subset kept as part of another.
        if (!used[cid] && gid == 0)
            continue;
        QVERIFY2(gid != 0 && gid < subsetGlyphs,
                 qPrintable(QStringLiteral("id %1 maps to %2").arg(cid).arg(gid)));
        hb_glyph_extents_t was{}, is{};
        QVERIFY(hb_font_get_glyph_extents(before.get(), cid, &was) ==
                hb_font_get_glyph_extents(after.get(), gid, &is));
        QVERIFY2(hb_font_get_glyph_h_advance(before.get(), cid) ==
                         hb_font_get_glyph_h_advance(after.get(), gid) &&
                     was.x_bearing == is.x_bearing && was.y_bearing == is.y_bearing &&
                     was.width == is.width && was.height == is.height,
                 qPrintable(QStringLiteral("id %1 maps to %2, another glyph").arg(cid).arg(gid)));
    }
}

// Further copies are the first copy's pages again: the same content streams, page objects of
// their own, collated; the file checks clean, reads the same on every copy and grows by little.
void tst_PdfDocument::copiesShareTheirPages() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const std::vector<PageRecord> pages = zp::test::smallReport(2);
    const auto write = [&](int copies) {
        const QString name = dir.filePath(QStringLiteral("copies-%1.pdf").arg(copies));
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        CanvasPen pen = zp::test::penAt(300, 300);
        PdfRecordDocument document(out, layout, QStringLiteral("t"), 2);
        PdfRecordDocument::Pages maker(document, pen);
        for (const PageRecord& page : pages)
            document.add(maker.make(page));
        document.finish(copies);
        return name;
    };
    const QString one = write(1), three = write(3);
    int exitCode = -1;
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), three}, &exitCode);
    QVERIFY2(exitCode == 0 && !check.contains(QStringLiteral("WARNING")), qPrintable(check));
    const PdfFile single(one), copies(three);
    QCOMPARE(copies.pageCount(), 6);
    for (int p = 1; p <= 6; ++p)
        QCOMPARE(copies.text(p), single.text((p - 1) % 2 + 1));
    // Page p of every copy draws the same content stream; no two pages are one object.
    const QStringList shown =
        run(QStringLiteral("qpdf"), {QStringLiteral("--show-pages"), three}).split(u'\n', Qt::SkipEmptyParts);
    QStringList pageObjects, contents;
    for (const QString& line : shown)
        (line.startsWith(QStringLiteral("page ")) ? pageObjects : contents) +=
            line.section(u':', -1).trimmed();
    contents.removeAll(QString());
    QCOMPARE(pageObjects.size(), 6);
    QCOMPARE(QSet<QString>(pageObjects.begin(), pageObjects.end()).size(), 6);
    QCOMPARE(contents.size(), 6);
    for (int p = 2; p < 6; ++p)
        QCOMPARE(contents[p], contents[p % 2]);
    QVERIFY(contents[0] != contents[1]);
    const double grown = double(QFileInfo(three).size()) / double(QFileInfo(one).size());
    QVERIFY2(grown < 1.1, qPrintable(QString::number(grown)));
}

// What a pen kept of the texts it measured draws exactly what shaping them again draws; a token
// is read only by the pen that gave it, for the page it gave it for.
void tst_PdfDocument::keptGlyphsDrawWhatWasMeasured_data() {
    QTest::addColumn<QString>("keptBy");
    QTest::newRow("the pen that draws") << "drawing pen";
    QTest::newRow("another pen") << "other pen";
    QTest::newRow("the drawing pen, for an earlier page") << "earlier page";
}
void tst_PdfDocument::keptGlyphsDrawWhatWasMeasured() {
    QFETCH(QString, keptBy);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const std::vector<PageRecord> plain = zp::test::smallReport(2);
    const auto write = [&](const std::function<std::vector<PageRecord>(CanvasPen & drawing)>& records) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CanvasPen pen = zp::test::penAt(300, 300);
        PdfRecordDocument document(out, layout, QStringLiteral("t"), 1);
        PdfRecordDocument::Pages maker(document, pen);
        for (const PageRecord& page : records(pen))
            document.add(maker.make(page));
        document.finish();
        return out.data();
    };
    const QByteArray expected = write([&](CanvasPen&) { return plain; });
    CanvasPen other = zp::test::penAt(300, 300);
    std::vector<std::uint64_t> tokens;
    const QByteArray got = write([&](CanvasPen& drawing) {
        CanvasPen& keeper = keptBy == QLatin1String("other pen") ? other : drawing;
        // The same pages, each text kept as the painter keeps it.
        std::vector<PageRecord> kept;
        for (const PageRecord& page : plain) {
            PageRecord copy;
            for (const PageRecord::Item& item : page.items()) {
                if (const auto* t = std::get_if<PageRecord::Text>(&item)) {
                    const std::uint64_t token = keeper.keepShaped(page.text(*t), t->font);
                    tokens.push_back(token);
                    copy.text(t->x, t->y, page.text(*t), t->font, token);
                } else if (const auto* f = std::get_if<PageRecord::Fill>(&item)) {
                    copy.fill(f->box, f->colour);
                } else {
                    const auto& o = std::get<PageRecord::Outline>(item);
                    copy.outline(o.box, o.colour);
                }
            }
            if (keptBy == QLatin1String("earlier page"))
                keeper.releaseKept(); // as the pen does once it has drawn a page
            kept.push_back(std::move(copy));
        }
        // Texts the drawing pen kept for a page of its own, under the same numbers: only the token's
        // pen and page tell them apart.
        if (&keeper != &drawing || keptBy == QLatin1String("earlier page"))
            for (std::size_t i = 0; i < tokens.size(); ++i)
                drawing.keepShaped("Another text altogether", TextFont{});
        return kept;
    });
    // Latin texts are kept; the Georgian one, from a fallback face, is shaped again.
    QVERIFY(std::count(tokens.begin(), tokens.end(), 0u) < std::ptrdiff_t(tokens.size()) / 2);
    QCOMPARE(got, expected);
}

// Icons on every row of three pages, opaque and translucent, and ticks: each image is one
// object for the whole document (the same pixels from another record too), a translucent one
// with its soft mask, and the pages look as Qt's writer draws them; the file is the same on
// one thread and on four.
void tst_PdfDocument::imagesAndLinesAsQtWritesThem() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // A 12 by 8 picture: a dark frame round a light face; the translucent one half see-through.
    const auto picture = [](std::uint32_t alpha) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                pixels.push_back(alpha << 24 |
                                 (x == 0 || y == 0 || x == 11 || y == 7 ? 0x102060u : 0xE0F0FFu));
        return PageImage::make(12, 8, std::move(pixels));
    };
    std::vector<PageRecord> pages(3);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto opaque = picture(0xFF), translucent = picture(0x80); // new pixels every page
        for (int row = 0; row < 10; ++row) {
            const float top = float(1000 + row * 400);
            pages[p].outline({700, top, 6000, top + 400}, colour::rgb(1, 0, 0));
            pages[p].image({800, top + 50, 1100, top + 250}, opaque);
            pages[p].image({1200, top + 50, 1500, top + 250}, translucent);
            pages[p].line(1600, top + 200, 1700, top + 300, 40, colour::rgb(0, 0, 0));
            pages[p].line(1700, top + 300, 1900, top + 60, 40, colour::rgb(0, 0, 0));
            pages[p].text(2000, top + 60, "Row " + std::to_string(row), TextFont{});
        }
    }
    const auto write = [&](const QString& name, bool own, int threads = 1) {
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        CanvasPen pen = zp::test::penAt(300, 300);
        if (own)
            zp::test::writeOwnPdf(out, layout, pen, QStringLiteral("t"), pages, threads);
        else
            zp::test::writeQtPdf(out, layout, pen, QStringLiteral("t"), pages);
        return out.fileName();
    };
    const QString ownFile = write(QStringLiteral("own.pdf"), true, 4);
    QFile one(write(QStringLiteral("one.pdf"), true, 1)), four(ownFile);
    QVERIFY(one.open(QIODevice::ReadOnly) && four.open(QIODevice::ReadOnly));
    QCOMPARE(four.readAll(), one.readAll());
    const QString qtFile = write(QStringLiteral("qt.pdf"), false);
    int exitCode = -1;
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), ownFile}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(check));
    const PdfFile own(ownFile), qt(qtFile);
    QSet<int> objects;
    for (int page = 1; page <= 3; ++page) {
        const QList<PdfFile::Image> images = own.images(page);
        QCOMPARE(images.size(), 30); // ten rows of an image, an image and its mask
        for (const PdfFile::Image& image : images) {
            QCOMPARE(image.width, 12);
            QCOMPARE(image.height, 8);
            objects.insert(image.object);
        }
        QCOMPARE(std::count_if(images.begin(), images.end(),
                               [](const PdfFile::Image& i) { return i.type == QLatin1String("smask"); }),
                 10);
        // The ticks are strokes of their own width with round ends.
        const QByteArray content = own.contentStream(page);
        QCOMPARE(content.count(" l\nS\n"), 20);
        QVERIFY(content.contains("1 J 1 j\n"));
        QVERIFY2(own.text(page).contains(QStringLiteral("Row 9")), qPrintable(own.text(page)));
        const QRectF all(QPointF(0, 0), layout.fullRect(QPageLayout::Point).size());
        QCOMPARE(PdfFile::darkPixelsApart(own.render(page, all, RenderDpi), qt.render(page, all, RenderDpi)),
                 0L);
    }
    QCOMPARE(objects.size(), 2); // the opaque image and the translucent one (its mask listed with it)
}

int main(int argc, char** argv) {
    // Fonts need a QGuiApplication, which must exist before the tests run; no widgets are used, so
    // a QApplication is not needed.
    QGuiApplication app(argc, argv);
    tst_PdfDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PdfDocument.moc"
