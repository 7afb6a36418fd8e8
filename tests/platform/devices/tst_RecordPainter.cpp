#include "platform/devices/RecordPainter.h"
#include "platform/text/TextShaper.h"
#include "tests/support/PdfFile.h"
#include "tests/support/SmallReport.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <string_view>

using namespace zp;
using zp::test::PdfFile;

Q_DECLARE_METATYPE(RecordPainter::Batching)

namespace {

constexpr int CanvasDpi = 1440;
constexpr int RenderDpi = 150;

} // namespace

class tst_RecordPainter final : public QObject {
    Q_OBJECT

private slots:
    void batchedPagesShowWhatEachCallShows_data();
    void batchedPagesShowWhatEachCallShows();
    void imagesAndLinesAreDrawn_data();
    void imagesAndLinesAreDrawn();
};

void tst_RecordPainter::batchedPagesShowWhatEachCallShows_data() {
    QTest::addColumn<int>("dpiX");
    QTest::addColumn<int>("dpiY");
    QTest::newRow("square pixel, 300 dpi") << 300 << 300;
    QTest::newRow("pixel not square, 600x300 dpi") << 600 << 300;
}

// Batching reorders a page's operations; the page must read and look as it does item by item.
void tst_RecordPainter::batchedPagesShowWhatEachCallShows() {
    QFETCH(int, dpiX);
    QFETCH(int, dpiY);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const std::vector<zp::PageRecord> pages = zp::test::smallReport(2);
    const auto print = [&](RecordPainter::Batching batching, const QString& name) {
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        CanvasPen pen = zp::test::penAt(dpiX, dpiY);
        zp::test::writeQtPdf(out, layout, pen, QStringLiteral("t"), pages, batching);
        return out.fileName();
    };
    const PdfFile perCall(print(RecordPainter::Batching::PerItem, QStringLiteral("per-call.pdf")));
    const QString batchedFile = print(RecordPainter::Batching::PerPage, QStringLiteral("batched.pdf"));
    const PdfFile batched(batchedFile);

    QCOMPARE(batched.pageCount(), 2);
    QCOMPARE(perCall.pageCount(), 2);
    QVERIFY(QFileInfo(batchedFile).size() <= QFileInfo(dir.filePath(QStringLiteral("per-call.pdf"))).size());
    const QRectF page(QPointF(0, 0), layout.fullRect(QPageLayout::Point).size());
    for (int p = 1; p <= 2; ++p) {
        // Same words in the same reading order.
        const QString words = batched.text(p);
        QVERIFY2(words.contains(QStringLiteral("AVATAR Wave %1-11").arg(p)), qPrintable(words));
        QCOMPARE(words, perCall.text(p));
        const QImage expected = perCall.render(p, page, RenderDpi);
        const QImage shown = batched.render(p, page, RenderDpi);
        QCOMPARE(PdfFile::darkPixelsApart(shown, expected), 0L);
        // Both colours of outline keep theirs: the blue one stays blue, and only it.
        const auto bluePixels = [](const QImage& image) {
            long n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    n += qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 60 ? 1 : 0;
                }
            return n;
        };
        const long blue = bluePixels(expected);
        QVERIFY(blue > 0);
        QCOMPARE(bluePixels(shown), blue);
        // The fill hides the covered cell: nothing dark is left under it (its rules excepted).
        const double toPx = RenderDpi / 1440.0;
        const QRect covered = QRectF(QPointF(700 + 60, 1300 + 3 * 360 + 40) * toPx,
                                     QPointF(3700 - 60, 1300 + 4 * 360 - 40) * toPx)
                                  .toAlignedRect();
        for (int y = covered.top(); y <= covered.bottom(); ++y)
            for (int x = covered.left(); x <= covered.right(); ++x)
                QVERIFY2(qGray(shown.pixel(x, y)) > 128,
                         qPrintable(QStringLiteral("dark at %1,%2").arg(x).arg(y)));
    }
    // Each underlined word keeps its own line: none runs through the gap between them.
    const double toPx = RenderDpi / 1440.0;
    const QImage title = batched.render(1, page, RenderDpi);
    const auto darkColumn = [&](double xTwips) {
        const int x = int(xTwips * toPx);
        for (int y = int(300 * toPx); y < int(700 * toPx); ++y)
            if (qGray(title.pixel(x, y)) < 128)
                return true;
        return false;
    };
    QVERIFY(!darkColumn(4500)); // between "Quarterly" and "Report"
    int underlineRows = 0;
    for (int y = int(300 * toPx); y < int(700 * toPx); ++y) {
        int run = 0;
        for (int x = int(2000 * toPx); x < int(2600 * toPx); ++x)
            run += qGray(title.pixel(x, y)) < 128 ? 1 : 0;
        underlineRows += run == int(2600 * toPx) - int(2000 * toPx) ? 1 : 0;
    }
    QVERIFY(underlineRows >= 1);
}

void tst_RecordPainter::imagesAndLinesAreDrawn_data() {
    QTest::addColumn<RecordPainter::Batching>("batching");
    QTest::newRow("item by item") << RecordPainter::Batching::PerItem;
    QTest::newRow("batched") << RecordPainter::Batching::PerPage;
}

// A page drawn offscreen, a pixel per ten twips: the image scaled into its box, a line as wide
// as it was given, fills laid over part of each hiding that part; each kept image is the same
// QImage for the same pixels, so that a PDF writer finds it again.
void tst_RecordPainter::imagesAndLinesAreDrawn() {
    QFETCH(RecordPainter::Batching, batching);
    const auto quarters = [] {
        return PageImage::make(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    };
    PageRecord page;
    page.image({100, 100, 590, 590}, quarters());
    page.fill({100, 100, 190, 190}, colour::rgb(0, 0, 0));
    page.line(1000, 1000, 1500, 1500, 60, colour::rgb(0, 0, 0));
    page.fill({1350, 1350, 1590, 1590}, colour::rgb(255, 255, 255)); // over the line's end
    page.image({1000, 100, 1490, 590}, quarters());
    QImage canvas(200, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    CanvasPen pen = zp::test::penAt(144, 144);
    {
        QPainter painter(&canvas);
        painter.scale(0.1, 0.1);
        RecordPainter::prepare(painter);
        RecordPainter::paint(painter, page, pen, batching);
    }
    const auto near = [&](int x, int y, QRgb want) {
        const QRgb got = canvas.pixel(x, y);
        return std::abs(qRed(got) - qRed(want)) < 40 && std::abs(qGreen(got) - qGreen(want)) < 40 &&
               std::abs(qBlue(got) - qBlue(want)) < 40;
    };
    QVERIFY(near(14, 14, qRgb(0, 0, 0)));         // the fill over the image's red quarter
    QVERIFY(near(22, 22, qRgb(255, 0, 0)));       // the rest of that quarter
    QVERIFY(near(48, 22, qRgb(0, 255, 0)));       // top right
    QVERIFY(near(22, 48, qRgb(0, 0, 255)));       // bottom left
    QVERIFY(near(112, 22, qRgb(255, 0, 0)));      // the second image's red quarter
    QVERIFY(near(125, 125, qRgb(0, 0, 0)));       // on the line
    QVERIFY(near(125, 132, qRgb(255, 255, 255))); // beside it, past half its width
    QVERIFY(near(100, 100, qRgb(0, 0, 0)));       // its round start
    QVERIFY(near(145, 145, qRgb(255, 255, 255))); // its end, under the fill
    QCOMPARE(pen.image(quarters()).cacheKey(), pen.image(quarters()).cacheKey());
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    tst_RecordPainter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RecordPainter.moc"
