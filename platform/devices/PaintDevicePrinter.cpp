#include "platform/devices/PaintDevicePrinter.h"

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"
#include "platform/devices/CanvasPen.h"
#include "platform/devices/RecordPainter.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <optional>

namespace zp {

namespace {

constexpr double TwipsPerPoint = TwipsPerInch / PointsPerInch;
constexpr double CanvasDpi = CanvasPen::CanvasDotsPerInch;

// Twips in one unit of a page layout: the paper is read in the units it was given in, because
// Qt rounds a page size to whole points when it converts.
double twipsPer(QPageLayout::Unit unit) {
    switch (unit) {
    case QPageLayout::Millimeter:
        return TwipsPerInch / MmPerInch;
    case QPageLayout::Point:
        return TwipsPerPoint;
    case QPageLayout::Inch:
        return TwipsPerInch;
    case QPageLayout::Pica:
        return TwipsPerPoint * 12.0;
    case QPageLayout::Didot:
        return TwipsPerInch / MmPerInch * 0.375;
    case QPageLayout::Cicero:
        return TwipsPerInch / MmPerInch * 4.5;
    }
    return TwipsPerPoint;
}

// The paper in twips, turned as the layout is.
QSizeF paperTwips(const QPageLayout& layout) {
    const QPageSize& page = layout.pageSize();
    QSizeF size = page.definitionSize() * twipsPer(QPageLayout::Unit(page.definitionUnits()));
    if (layout.orientation() == QPageLayout::Landscape)
        size.transpose();
    return size;
}

// The resolution the report counts its pixels in.
PrinterResolution reportResolution(const QPagedPaintDevice& device) {
    return {std::min(device.logicalDpiX(), PaintDevicePrinter::MaxReportDotsPerInch),
            std::min(device.logicalDpiY(), PaintDevicePrinter::MaxReportDotsPerInch)};
}

} // namespace

struct PaintDevicePrinter::State {
    QPagedPaintDevice& device;
    std::string name;
    std::function<void()> abandon;
    std::function<Failure()> cannotStart;
    CanvasPen pen{[this] { return reportResolution(device); }};
    QPainter painter;
    bool open = false;      // a document is open: the painter is on the device
    std::int32_t pages = 0; // rendered in the open document

    State(QPagedPaintDevice& d, std::string n, std::function<void()> a, std::function<Failure()> c)
        : device(d)
        , name(std::move(n))
        , abandon(std::move(a))
        , cannotStart(std::move(c)) {}

    void begin() {
        if (open)
            return;
        if (!painter.begin(&device)) {
            if (cannotStart)
                throw cannotStart();
            throw failures::printJobRefused(name, "the document cannot be started");
        }
        RecordPainter::prepare(painter);
        // Drawn in canvas pixels, as on the built-in printers, whatever the device's resolution;
        // rules are a report pixel wide (the pen's device pixel is the report's).
        painter.scale(device.logicalDpiX() / CanvasDpi, device.logicalDpiY() / CanvasDpi);
        open = true;
        pages = 0;
    }
    void close() { open = false; }
};

PaintDevicePrinter::PaintDevicePrinter(QPagedPaintDevice& device, std::string name,
                                       std::function<void()> abandon, std::function<Failure()> cannotStart)
    : s_(std::make_unique<State>(device, std::move(name), std::move(abandon), std::move(cannotStart))) {}

PaintDevicePrinter::~PaintDevicePrinter() {
    if (s_->painter.isActive())
        s_->painter.end();
}

bool PaintDevicePrinter::hasDocument() const {
    return s_->open;
}

std::string PaintDevicePrinter::deviceName() {
    return s_->name;
}

void PaintDevicePrinter::setOrientation(std::int16_t orientation) {
    s_->device.setPageOrientation(CanvasPen::pageOrientation(orientation));
}

// Copies are the device's own setting (QPrintDialog's); the value is only checked.
void PaintDevicePrinter::setCopies(std::int16_t copies) {
    CanvasPen::checkCopies(copies);
}

PageGeometry PaintDevicePrinter::pageGeometry() {
    const QPageLayout layout = s_->device.pageLayout();
    const QSizeF paper = paperTwips(layout);
    PageGeometry g;
    g.paperWidth = checked::toInt32(paper.width());
    g.paperHeight = checked::toInt32(paper.height());
    // Where the device's engine starts painting, in whole report pixels (0 in full-page mode).
    const PrinterResolution report = reportResolution(s_->device);
    g.offsetX = s_->pen.pixelsToTwipsX(layout.paintRectPixels(report.x).left());
    g.offsetY = s_->pen.pixelsToTwipsY(layout.paintRectPixels(report.y).top());
    g.pixelX = s_->pen.pixelX();
    g.pixelY = s_->pen.pixelY();
    // The margins as the application set them, in their own units (Qt rounds when it converts).
    const QMarginsF margins = layout.margins() * twipsPer(layout.units());
    g.layoutMargins = PageMargins{checked::toInt32(margins.left()), checked::toInt32(margins.top()),
                                  checked::toInt32(margins.right()), checked::toInt32(margins.bottom())};
    return g;
}

float PaintDevicePrinter::textWidth(std::string_view text, const TextFont& font) {
    return s_->pen.textWidth(text, font);
}
float PaintDevicePrinter::textHeight(std::string_view, const TextFont& font) {
    return s_->pen.textHeight(font);
}
float PaintDevicePrinter::widthShrinkBound(std::string_view text, std::string_view ending,
                                           const TextFont& font) {
    return s_->pen.widthShrinkBound(text, ending, font);
}

void PaintDevicePrinter::render(const PageRecord& page) {
    if (!s_->open)
        CanvasPen::check(page);
    s_->begin();
    if (s_->pages > 0 && !s_->device.newPage())
        throw failures::printJobRefused(s_->name, "a new page cannot be started");
    ++s_->pages;
    RecordPainter::paint(s_->painter, page, s_->pen);
}

void PaintDevicePrinter::finish() {
    if (!s_->open)
        return;
    s_->close(); // whatever happens, the next output starts a new document
    if (!s_->painter.end())
        throw failures::printJobRefused(s_->name, "the document cannot be completed");
}

void PaintDevicePrinter::abandon() {
    if (!s_->open)
        return;
    s_->close();
    if (s_->abandon)
        s_->abandon();
    s_->painter.end();
}

QString PaintDevicePrinter::takeUncoveredCharacters() {
    return s_->pen.shaper().takeUncoveredCharacters();
}

} // namespace zp
