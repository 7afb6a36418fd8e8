#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTest>

#include <string_view>

#include "platform/printing/PdfCanvas.h"
#include "platform/printing/TextShaper.h"
#include "tests/support/PdfFile.h"

using namespace zp;
using zp::test::PdfFile;

namespace {

// At 1440 dpi one canvas unit is one twip, so the positions below are in twips.
constexpr int CanvasDpi = 1440;
constexpr int RenderDpi = 150;

// A small report of two pages, drawn the way the device draws one: a title with two underlined
// words on one line, a header band of overlapping fills under bold captions, ruled cells with
// texts, a fill laid over a text and a rule, and outlines of a second colour between rules of
// the first. Coordinates in twips, which are canvas pixels.
void drawReport(PdfCanvas& canvas, TextShaper& shaper) {
    const FontState plain{10, false, false}, bold{10, true, false}, underlined{12, false, true};
    const auto text = [&](const FontState& font, double x, double y, std::string_view s) {
        canvas.glyphs(QPointF(x, y), shaper.shape(font, s).runs);
    };
    const QSizeF px = canvas.devicePixel();
    const QColor rule(1, 0, 0), shadow(128, 128, 128), light(245, 245, 245), face(192, 192, 192);
    text(underlined, 2000, 300, "Quarterly");
    text(underlined, 6000, 300, "Report");
    for (int c = 0; c < 3; ++c) {
        const double l = 700 + c * 3000, r = l + 3000, t = 900, b = t + 400;
        canvas.fill(QRectF(QPointF(l, t), QPointF(r + px.width(), b + px.height())), shadow);
        canvas.fill(QRectF(QPointF(l, t), QPointF(r, b + px.height())), light);
        canvas.fill(QRectF(QPointF(l + px.width(), t + px.height()), QPointF(r + px.width(), b + px.height())), shadow);
        canvas.fill(QRectF(QPointF(l + px.width(), t + px.height()), QPointF(r, b)), face);
        text(bold, l + 100, t + 80, c == 0 ? "Name" : c == 1 ? "Phone" : "Description");
    }
    for (int page = 1; page <= 2; ++page) {
        for (int row = 0; row < 12; ++row) {
            const double t = 1300 + row * 360;
            for (int c = 0; c < 3; ++c) {
                const double l = 700 + c * 3000;
                canvas.outline(QRectF(QPointF(l, t), QPointF(l + 3000 + px.width(), t + 360 + px.height())),
                               row == 5 && c == 1 ? QColor(0, 0, 200) : rule);
                const std::string cell = (c == 0 ? "Name " : c == 1 ? "Phone " : "Note ") + std::to_string(page) + "-" +
                                         std::to_string(row);
                text(plain, l + 100, t + 60, cell);
            }
        }
        // Over row 3's first cell, text and rule alike: whatever lay there must be hidden.
        canvas.fill(QRectF(700, 1300 + 3 * 360, 3000, 360), QColor(255, 255, 255));
        text(plain, 4500, 6000, "Page " + std::to_string(page));
        if (page == 1)
            QVERIFY(canvas.newPage());
    }
    QVERIFY(canvas.finish());
}

// The number of dark pixels in either image with no dark pixel of the other at most one pixel
// away, or -1 when the images cannot be compared.
long pixelsApart(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8), gb = b.convertToFormat(QImage::Format_Grayscale8);
    const auto dark = [](const QImage& im, int x, int y) { return im.constScanLine(y)[x] < 128; };
    const auto near = [&](const QImage& im, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < im.width() && y + dy < im.height() && dark(im, x + dx, y + dy))
                    return true;
        return false;
    };
    long apart = 0;
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x)
            if ((dark(ga, x, y) && !near(gb, x, y)) || (dark(gb, x, y) && !near(ga, x, y)))
                ++apart;
    return apart;
}

} // namespace

class tst_PdfCanvas final : public QObject {
    Q_OBJECT

private slots:
    void batchedPagesShowWhatEachCallShows_data();
    void batchedPagesShowWhatEachCallShows();
};

void tst_PdfCanvas::batchedPagesShowWhatEachCallShows_data() {
    QTest::addColumn<int>("dpiX");
    QTest::addColumn<int>("dpiY");
    QTest::newRow("square pixel, 300 dpi") << 300 << 300;
    QTest::newRow("pixel not square, 600x300 dpi") << 600 << 300;
}

// Batching reorders a page's operations; the page must read and look as it did call by call.
void tst_PdfCanvas::batchedPagesShowWhatEachCallShows() {
    QFETCH(int, dpiX);
    QFETCH(int, dpiY);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const QSizeF pixel(double(CanvasDpi) / dpiX, double(CanvasDpi) / dpiY);
    const auto print = [&](PdfCanvas::Batching batching, const QString& name) {
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        TextShaper shaper(CanvasDpi);
        {
            PdfCanvas canvas(out, layout, CanvasDpi, pixel, QStringLiteral("t"), batching);
            drawReport(canvas, shaper);
        }
        return out.fileName();
    };
    const PdfFile perCall(print(PdfCanvas::Batching::PerCall, QStringLiteral("per-call.pdf")));
    const QString batchedFile = print(PdfCanvas::Batching::PerPage, QStringLiteral("batched.pdf"));
    const PdfFile batched(batchedFile);

    QCOMPARE(batched.pageCount(), 2);
    QCOMPARE(perCall.pageCount(), 2);
    QVERIFY(QFileInfo(batchedFile).size() <= QFileInfo(dir.filePath(QStringLiteral("per-call.pdf"))).size());
    const QRectF page(QPointF(0, 0), layout.fullRect(QPageLayout::Point).size());
    for (int p = 1; p <= 2; ++p) {
        // Same words in the same reading order.
        const QString words = batched.text(p);
        QVERIFY2(words.contains(QStringLiteral("Name %1-11").arg(p)), qPrintable(words));
        QCOMPARE(words, perCall.text(p));
        const QImage expected = perCall.render(p, page, RenderDpi);
        const QImage shown = batched.render(p, page, RenderDpi);
        QCOMPARE(pixelsApart(shown, expected), 0L);
        // The fill hides the covered cell: nothing dark is left under it (its rules excepted).
        const double toPx = RenderDpi / 1440.0;
        const QRect covered = QRectF(QPointF(700 + 60, 1300 + 3 * 360 + 40) * toPx,
                                     QPointF(3700 - 60, 1300 + 4 * 360 - 40) * toPx)
                                  .toAlignedRect();
        for (int y = covered.top(); y <= covered.bottom(); ++y)
            for (int x = covered.left(); x <= covered.right(); ++x)
                QVERIFY2(qGray(shown.pixel(x, y)) > 128, qPrintable(QStringLiteral("dark at %1,%2").arg(x).arg(y)));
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

int main(int argc, char** argv) {
    // Qt's fonts need a living QGuiApplication, so it is made before the test object and outlives
    // it.
    QGuiApplication app(argc, argv);
    tst_PdfCanvas test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PdfCanvas.moc"
