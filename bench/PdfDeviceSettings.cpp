#include "bench/PdfDeviceSettings.h"

#include "platform/core/PaperSpec.h"
#include "platform/devices/QtPrinter.h"
#include "platform/text/TextShaper.h"

#include <QLocale>
#include <QMarginsF>
#include <QPageSize>

namespace zp::bench {

PdfDeviceSettings pdfDeviceSettings() {
    PdfDeviceSettings settings;
    settings.dotsPerInch = QtPrinter::CanvasDotsPerInch;
    settings.pixelDotsPerInch = PrinterResolution::DefaultDotsPerInch;
    // The PDF printer: no unprintable border, Letter where the locale measures in inches, else A4.
    const PaperSpec paper =
        *namedPaper(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? "letter" : "a4");
    const QPageSize size(QSizeF(paper.widthMm, paper.heightMm), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    settings.layout =
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter, QMarginsF());
    return settings;
}

QFont deviceFont(double points, bool bold, bool underline, QPaintDevice* device) {
    QFont f(QString::fromLatin1(TextShaper::Family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    // Hinting would fit glyphs to a pixel grid and could shift their widths.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
    // Binding to the device makes the point size resolve at its resolution, not the screen's.
    return QFont(f, device);
}

} // namespace zp::bench
