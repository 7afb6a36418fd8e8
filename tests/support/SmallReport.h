#pragma once

#include "platform/printing/TextShaper.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTest>
#include <string>
#include <string_view>

namespace zp::test {

// A small report, drawn the way a printer draws one: a title with two underlined words, a
// header band of overlapping fills under bold captions, ruled cells with kerned texts (and a
// script the report's face lacks, which comes from a fallback face), a fill laid over a text and
// a rule, and outlines of a second colour. Coordinates in twips, which are canvas pixels.
template <typename Canvas> void drawSmallReport(Canvas& canvas, TextShaper& shaper, int pages) {
    const FontState plain{10, false, false}, bold{10, true, false}, underlined{12, false, true};
    const auto text = [&](const FontState& font, double x, double y, std::string_view s) {
        // As the printers draw a shaped text: its runs, then its one underline.
        const TextShaper::Shaped& shaped = shaper.shape(font, s, TextShaper::Purpose::Draw);
        canvas.glyphs(QPointF(x, y), shaped.runs, shaped.clusters, Qt::black);
        if (!shaped.underline.isEmpty())
            canvas.fill(shaped.underline.translated(x, y), Qt::black);
    };
    const QSizeF px = canvas.devicePixel();
    const QColor rule(1, 0, 0), shadow(128, 128, 128), light(245, 245, 245), face(192, 192, 192);
    text(underlined, 2000, 300, "Quarterly");
    text(underlined, 6000, 300, "Report");
    for (int c = 0; c < 3; ++c) {
        const double l = 700 + c * 3000, r = l + 3000, t = 900, b = t + 400;
        canvas.fill(QRectF(QPointF(l, t), QPointF(r + px.width(), b + px.height())), shadow);
        canvas.fill(QRectF(QPointF(l, t), QPointF(r, b + px.height())), light);
        canvas.fill(
            QRectF(QPointF(l + px.width(), t + px.height()), QPointF(r + px.width(), b + px.height())),
            shadow);
        canvas.fill(QRectF(QPointF(l + px.width(), t + px.height()), QPointF(r, b)), face);
        text(bold, l + 100, t + 80, c == 0 ? "Name" : c == 1 ? "Phone" : "Description");
    }
    for (int page = 1; page <= pages; ++page) {
        for (int row = 0; row < 12; ++row) {
            const double t = 1300 + row * 360;
            for (int c = 0; c < 3; ++c) {
                const double l = 700 + c * 3000;
                canvas.outline(QRectF(QPointF(l, t), QPointF(l + 3000 + px.width(), t + 360 + px.height())),
                               row == 5 && c == 1 ? QColor(0, 0, 200) : rule);
                const std::string cell = (c == 0   ? "AVATAR Wave "
                                          : c == 1 ? "Tokyo, Ltd. "
                                                   : "Caf\u00e9 y\u00e9 ") +
                                         std::to_string(page) + "-" + std::to_string(row);
                text(plain, l + 100, t + 60, cell);
            }
        }
        canvas.fill(QRectF(700, 1300 + 3 * 360, 3000, 360), QColor(255, 255, 255));
        text(plain, 4500, 6000,
             "Page " + std::to_string(page) + " \u10e5\u10d0\u10e0\u10d7\u10e3\u10da\u10d8");
        if (page < pages)
            QVERIFY(canvas.newPage());
    }
    QVERIFY(canvas.finish());
}

} // namespace zp::test
