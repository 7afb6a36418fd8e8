#pragma once

#include "platform/core/Colour.h"
#include "platform/core/PageRecord.h"
#include "platform/devices/CanvasPen.h"
#include "platform/devices/PdfRecordDocument.h"
#include "platform/devices/QtPdfWriterDocument.h"

#include <QIODevice>
#include <QPageLayout>
#include <QString>
#include <QTest>
#include <string>
#include <vector>

namespace zp::test {

// A small report's pages, as a printer draws one: a title with two underlined words, a header
// band of overlapping fills under bold captions, ruled cells with kerned texts (and a script the
// report's face lacks, which comes from a fallback face), a fill laid over a text and a rule,
// and outlines of a second colour. Twips, which are canvas pixels.
inline std::vector<PageRecord> smallReport(int pages) {
    const TextFont plain{10, false, false}, bold{10, true, false}, underlined{12, false, true};
    const Colour rule = colour::rgb(1, 0, 0), blue = colour::rgb(0, 0, 200),
                 light = colour::rgb(245, 245, 245), white = colour::rgb(255, 255, 255);
    std::vector<PageRecord> out;
    for (int page = 1; page <= pages; ++page) {
        PageRecord r;
        r.text(2000, 300, "Quarterly", underlined);
        r.text(6000, 300, "Report", underlined);
        for (int c = 0; c < 3; ++c) {
            const float l = float(700 + c * 3000), right = l + 3000, t = 900, b = t + 400;
            r.fill({l, t, right, b}, colour::ButtonShadow);
            r.fill({l, t, right - 5, b}, light);
            r.fill({l + 5, t + 5, right, b}, colour::ButtonShadow);
            r.fill({l + 5, t + 5, right - 5, b - 5}, colour::ButtonFace);
            r.text(l + 100, t + 80, c == 0 ? "Name" : c == 1 ? "Phone" : "Description", bold);
        }
        for (int row = 0; row < 12; ++row) {
            const float t = float(1300 + row * 360);
            for (int c = 0; c < 3; ++c) {
                const float l = float(700 + c * 3000);
                r.outline({l, t, l + 3000, t + 360}, row == 5 && c == 1 ? blue : rule);
                const std::string cell = (c == 0   ? "AVATAR Wave "
                                          : c == 1 ? "Tokyo, Ltd. "
                                                   : "Caf\u00e9 y\u00e9 ") +
                                         std::to_string(page) + "-" + std::to_string(row);
                r.text(l + 100, t + 60, cell, plain);
            }
        }
        r.fill({700, 1300 + 3 * 360, 3700, 1300 + 4 * 360}, white);
        r.text(4500, 6000, "Page " + std::to_string(page) + " \u10e5\u10d0\u10e0\u10d7\u10e3\u10da\u10d8",
               plain);
        out.push_back(std::move(r));
    }
    return out;
}

// A pen at a printer's resolution.
inline CanvasPen penAt(int dpiX, int dpiY) {
    return CanvasPen([=] { return PrinterResolution{dpiX, dpiY}; });
}

// The pages written by the report's own writer on so many threads, and by Qt's.
inline void writeOwnPdf(QIODevice& out, const QPageLayout& layout, CanvasPen& pen, const QString& title,
                        const std::vector<PageRecord>& pages, int threads) {
    PdfRecordDocument document(out, layout, title, threads);
    PdfRecordDocument::Pages maker(document, pen);
    for (const PageRecord& page : pages)
        document.add(maker.make(page));
    document.finish();
}
inline void writeQtPdf(QIODevice& out, const QPageLayout& layout, CanvasPen& pen, const QString& title,
                       const std::vector<PageRecord>& pages,
                       QtPdfWriterDocument::Batching batching = QtPdfWriterDocument::Batching::PerPage) {
    QtPdfWriterDocument document(out, layout, title, batching);
    for (const PageRecord& page : pages)
        QVERIFY(document.render(page, pen));
    QVERIFY(document.finish());
}

} // namespace zp::test
