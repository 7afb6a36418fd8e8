#include "platform/printing/PagedDevicePrinter.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <optional>

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/printing/PaintCanvas.h"
#include "platform/printing/PrintPalette.h"
#include "platform/printing/QtPrinter.h"
#include "platform/printing/TextShaper.h"

namespace zp {

namespace {

constexpr double TwipsPerInch = 1440.0;
constexpr double PointsPerInch = 72.0;
constexpr double TwipsPerPoint = TwipsPerInch / PointsPerInch;
constexpr double CanvasDpi = QtPrinter::CanvasDotsPerInch; // the built-in printers' canvas
constexpr float DefaultFontSize = 10.0f;
constexpr float MaxFontSize = 2048.0f;
constexpr int MaxCopies = 9999;
constexpr std::int32_t Handle = 0x5A510001; // any nonzero value

void checkScaleMode(ScaleMode mode) {
    if (mode != ScaleMode::Twips && mode != ScaleMode::Pixels)
        throw failures::invalidPropertyValue("ScaleMode", std::to_string(static_cast<int>(mode)));
}

// Twips in one unit of a page layout: the paper is read in the units it was given in, because
// Qt rounds a page size to whole points when it converts.
double twipsPer(QPageLayout::Unit unit) {
    switch (unit) {
    case QPageLayout::Millimeter:
        return TwipsPerInch / 25.4;
    case QPageLayout::Point:
        return TwipsPerPoint;
    case QPageLayout::Inch:
        return TwipsPerInch;
    case QPageLayout::Pica:
        return TwipsPerPoint * 12.0;
    case QPageLayout::Didot:
        return TwipsPerInch / 25.4 * 0.375;
    case QPageLayout::Cicero:
        return TwipsPerInch / 25.4 * 4.5;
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

double unitsPerPixel(ScaleMode mode, double dotsPerInch) {
    return mode == ScaleMode::Twips ? TwipsPerInch / dotsPerInch : 1.0;
}

} // namespace

struct PagedDevicePrinter::State {
    QPagedPaintDevice& device;
    std::string name;
    std::function<void()> abandon;
    ScaleMode scaleMode = ScaleMode::Twips;
    FontState font;
    float currentX = 0, currentY = 0;
    TextShaper shaper{QtPrinter::CanvasDotsPerInch};
    QPainter painter;
    std::optional<PaintCanvas> canvas; // while a document is open

    State(QPagedPaintDevice& d, std::string n, std::function<void()> a)
        : device(d), name(std::move(n)), abandon(std::move(a)) {
        font.size = DefaultFontSize;
    }
    double dpiX() const { return device.logicalDpiX(); }
    double dpiY() const { return device.logicalDpiY(); }
    // Units of the scale mode in one canvas pixel, across and down.
    double unitsPerCanvasX() const { return unitsPerPixel(scaleMode, dpiX()) * dpiX() / CanvasDpi; }
    double unitsPerCanvasY() const { return unitsPerPixel(scaleMode, dpiY()) * dpiY() / CanvasDpi; }

    PaintCanvas& document() {
        if (canvas)
            return *canvas;
        if (!painter.begin(&device))
            throw failures::printJobRefused(name, "the document cannot be started");
        PaintCanvas::prepare(painter);
        // Drawn in canvas pixels, as on the built-in printers, whatever the device's resolution.
        painter.scale(dpiX() / CanvasDpi, dpiY() / CanvasDpi);
        canvas.emplace(painter, QSizeF(CanvasDpi / dpiX(), CanvasDpi / dpiY()));
        return *canvas;
    }
    void close() {
        canvas.reset();
        currentX = 0;
        currentY = 0;
    }
};

PagedDevicePrinter::PagedDevicePrinter(QPagedPaintDevice& device, std::string name, std::function<void()> abandon)
    : s_(std::make_unique<State>(device, std::move(name), std::move(abandon))) {}

PagedDevicePrinter::~PagedDevicePrinter() {
    if (s_->painter.isActive())
        s_->painter.end();
}

bool PagedDevicePrinter::hasDocument() const { return s_->canvas.has_value(); }

std::string PagedDevicePrinter::deviceName() { return s_->name; }

void PagedDevicePrinter::setOrientation(std::int16_t orientation) {
    if (orientation != OrientationPortrait && orientation != OrientationLandscape)
        throw failures::invalidPropertyValue("Orientation", std::to_string(orientation));
    s_->device.setPageOrientation(orientation == OrientationLandscape ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
}

void PagedDevicePrinter::setCopies(std::int16_t copies) {
    if (copies < 1 || copies > MaxCopies)
        throw failures::invalidPropertyValue("Copies", std::to_string(copies));
}

void PagedDevicePrinter::setScaleMode(ScaleMode mode) {
    checkScaleMode(mode);
    s_->scaleMode = mode;
}

std::int32_t PagedDevicePrinter::hDC() { return Handle; }

float PagedDevicePrinter::scaleX(float value, ScaleMode from, ScaleMode to) {
    checkScaleMode(from);
    checkScaleMode(to);
    const double dpi = s_->dpiX();
    return static_cast<float>(double(value) * unitsPerPixel(to, dpi) / unitsPerPixel(from, dpi));
}

float PagedDevicePrinter::scaleY(float value, ScaleMode from, ScaleMode to) {
    checkScaleMode(from);
    checkScaleMode(to);
    const double dpi = s_->dpiY();
    return static_cast<float>(double(value) * unitsPerPixel(to, dpi) / unitsPerPixel(from, dpi));
}

std::int32_t PagedDevicePrinter::width() {
    return checked::toInt32(paperTwips(s_->device.pageLayout()).width());
}

std::int32_t PagedDevicePrinter::height() {
    return checked::toInt32(paperTwips(s_->device.pageLayout()).height());
}

std::int32_t PagedDevicePrinter::physicalOffset(std::int32_t index) {
    // Where the device's engine starts painting, in its own whole pixels (0 in full-page mode).
    const QPageLayout layout = s_->device.pageLayout();
    if (index == PHYSICALOFFSETX)
        return layout.paintRectPixels(s_->device.logicalDpiX()).left();
    if (index == PHYSICALOFFSETY)
        return layout.paintRectPixels(s_->device.logicalDpiY()).top();
    throw failures::invalidArgument("GetDeviceCaps capability index " + std::to_string(index) +
                                    " is not supported");
}

float PagedDevicePrinter::fontSize() { return s_->font.size; }

void PagedDevicePrinter::setFontSize(float points) {
    if (!(points > 0.0f) || points > MaxFontSize)
        throw failures::invalidPropertyValue("Font.Size", std::to_string(points));
    s_->font.size = points;
}

void PagedDevicePrinter::setFontBold(bool bold) { s_->font.bold = bold; }
void PagedDevicePrinter::setFontUnderline(bool underline) { s_->font.underline = underline; }
void PagedDevicePrinter::setCurrentX(float x) { s_->currentX = x; }
void PagedDevicePrinter::setCurrentY(float y) { s_->currentY = y; }
float PagedDevicePrinter::currentY() { return s_->currentY; }

float PagedDevicePrinter::textWidth(std::string_view text) {
    return static_cast<float>(s_->shaper.shape(s_->font, text).widthPx * s_->unitsPerCanvasX());
}

float PagedDevicePrinter::textHeight(std::string_view) {
    return static_cast<float>(s_->shaper.lineHeightPx(s_->font) * s_->unitsPerCanvasY());
}

// As on the built-in printers: plain texts never narrow, shaped ones within three line heights.
float PagedDevicePrinter::widthShrinkBound(std::string_view text, std::string_view ending) {
    if (s_->shaper.prefixesNeverNarrow(s_->font, text, ending))
        return 0.0f;
    return 3.0f * textHeight(text);
}

void PagedDevicePrinter::print(std::string_view text) {
    PaintCanvas& canvas = s_->document();
    const TextShaper::Shaped& shaped = s_->shaper.shape(s_->font, text);
    canvas.glyphs(QPointF(double(s_->currentX) / s_->unitsPerCanvasX(), double(s_->currentY) / s_->unitsPerCanvasY()),
                  shaped.runs);
    s_->currentX = 0;
    s_->currentY = static_cast<float>(double(s_->currentY) + s_->shaper.lineHeightPx(s_->font) * s_->unitsPerCanvasY());
}

void PagedDevicePrinter::setDrawMode(std::int16_t mode) {
    if (mode != DrawModeCopyPen)
        throw failures::invalidPropertyValue("DrawMode", std::to_string(mode));
}

float PagedDevicePrinter::twipsPerPixelX() { return static_cast<float>(TwipsPerInch / s_->dpiX()); }
float PagedDevicePrinter::twipsPerPixelY() { return static_cast<float>(TwipsPerInch / s_->dpiY()); }

void PagedDevicePrinter::line(LineStyle style, float x1, float y1, float x2, float y2, Colour colour) {
    if (style != LineStyle::BoxFilled && style != LineStyle::BoxOutline)
        throw failures::invalidPropertyValue("Line flags", std::to_string(static_cast<int>(style)));
    const QColor c = PrintPalette::colour(colour);
    PaintCanvas& canvas = s_->document();
    const double ux = s_->unitsPerCanvasX(), uy = s_->unitsPerCanvasY();
    const QRectF box = canvas.boxThrough(std::min(x1, x2) / ux, std::min(y1, y2) / uy, std::max(x1, x2) / ux,
                                         std::max(y1, y2) / uy);
    if (style == LineStyle::BoxFilled)
        canvas.fill(box, c);
    else
        canvas.outline(box, c);
    s_->currentX = x2;
    s_->currentY = y2;
}

void PagedDevicePrinter::newPage() {
    s_->document();
    if (!s_->device.newPage())
        throw failures::printJobRefused(s_->name, "a new page cannot be started");
    s_->currentX = 0;
    s_->currentY = 0;
}

void PagedDevicePrinter::endDoc() {
    if (!s_->canvas)
        return;
    s_->close(); // whatever happens, the next output starts a new document
    if (!s_->painter.end())
        throw failures::printJobRefused(s_->name, "the document cannot be completed");
}

void PagedDevicePrinter::abandonDoc() {
    if (!s_->canvas)
        return;
    s_->close();
    if (s_->abandon)
        s_->abandon();
    s_->painter.end();
}

} // namespace zp
