#include "platform/printing/PagedDevicePrinter.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <optional>

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"
#include "platform/printing/CanvasPen.h"
#include "platform/printing/PaintCanvas.h"

namespace zp {

namespace {

constexpr double TwipsPerPoint = TwipsPerInch / PointsPerInch;
constexpr double CanvasDpi = CanvasPen::CanvasDotsPerInch;
constexpr std::int32_t Handle = 0x5A510001; // any nonzero value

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
    return {std::min(device.logicalDpiX(), PagedDevicePrinter::MaxReportDotsPerInch),
            std::min(device.logicalDpiY(), PagedDevicePrinter::MaxReportDotsPerInch)};
}

} // namespace

struct PagedDevicePrinter::State {
    QPagedPaintDevice& device;
    std::string name;
    std::function<void()> abandon;
    std::function<Failure()> cannotStart;
    CanvasPen pen{[this] { return reportResolution(device); }};
    QPainter painter;
    std::optional<PaintCanvas> canvas; // while a document is open

    State(QPagedPaintDevice& d, std::string n, std::function<void()> a, std::function<Failure()> c)
        : device(d), name(std::move(n)), abandon(std::move(a)), cannotStart(std::move(c)) {}

    PaintCanvas& document() {
        if (canvas)
            return *canvas;
        if (!painter.begin(&device)) {
            if (cannotStart)
                throw cannotStart();
            throw failures::printJobRefused(name, "the document cannot be started");
        }
        PaintCanvas::prepare(painter);
        // Drawn in canvas pixels, as on the built-in printers, whatever the device's resolution;
        // rules are a report pixel wide.
        painter.scale(device.logicalDpiX() / CanvasDpi, device.logicalDpiY() / CanvasDpi);
        const PrinterResolution report = reportResolution(device);
        canvas.emplace(painter, QSizeF(CanvasDpi / report.x, CanvasDpi / report.y), PaintCanvas::Batching::PerPage);
        return *canvas;
    }
    // What the canvas holds of the page goes to the device before the page ends.
    void flush() {
        if (canvas)
            canvas->flush();
    }
    void close() {
        canvas.reset();
        pen.home();
    }
};

PagedDevicePrinter::PagedDevicePrinter(QPagedPaintDevice& device, std::string name, std::function<void()> abandon,
                                       std::function<Failure()> cannotStart)
    : s_(std::make_unique<State>(device, std::move(name), std::move(abandon), std::move(cannotStart))) {}

PagedDevicePrinter::~PagedDevicePrinter() {
    if (s_->painter.isActive()) {
        s_->flush();
        s_->painter.end();
    }
}

bool PagedDevicePrinter::hasDocument() const { return s_->canvas.has_value(); }

std::string PagedDevicePrinter::deviceName() { return s_->name; }

void PagedDevicePrinter::setOrientation(std::int16_t orientation) {
    s_->device.setPageOrientation(CanvasPen::pageOrientation(orientation));
}

// Copies are the device's own setting (QPrintDialog's); the value is only checked.
void PagedDevicePrinter::setCopies(std::int16_t copies) { CanvasPen::checkCopies(copies); }

void PagedDevicePrinter::setScaleMode(ScaleMode mode) { s_->pen.setScaleMode(mode); }
std::int32_t PagedDevicePrinter::hDC() { return Handle; }
float PagedDevicePrinter::scaleX(float value, ScaleMode from, ScaleMode to) { return s_->pen.scaleX(value, from, to); }
float PagedDevicePrinter::scaleY(float value, ScaleMode from, ScaleMode to) { return s_->pen.scaleY(value, from, to); }

std::int32_t PagedDevicePrinter::width() {
    return checked::toInt32(paperTwips(s_->device.pageLayout()).width());
}

std::int32_t PagedDevicePrinter::height() {
    return checked::toInt32(paperTwips(s_->device.pageLayout()).height());
}

std::int32_t PagedDevicePrinter::physicalOffset(std::int32_t index) {
    // Where the device's engine starts painting, in whole report pixels (0 in full-page mode).
    const QPageLayout layout = s_->device.pageLayout();
    const PrinterResolution report = reportResolution(s_->device);
    if (index == PHYSICALOFFSETX)
        return layout.paintRectPixels(report.x).left();
    if (index == PHYSICALOFFSETY)
        return layout.paintRectPixels(report.y).top();
    throw failures::invalidArgument("GetDeviceCaps capability index " + std::to_string(index) +
                                    " is not supported");
}

float PagedDevicePrinter::fontSize() { return s_->pen.font().size; }
void PagedDevicePrinter::setFontSize(float points) { s_->pen.setFontSize(points); }
void PagedDevicePrinter::setFontBold(bool bold) { s_->pen.setFontBold(bold); }
void PagedDevicePrinter::setFontUnderline(bool underline) { s_->pen.setFontUnderline(underline); }
bool PagedDevicePrinter::fontBold() { return s_->pen.font().bold; }
bool PagedDevicePrinter::fontUnderline() { return s_->pen.font().underline; }
void PagedDevicePrinter::setCurrentX(float x) { s_->pen.setCurrentX(x); }
void PagedDevicePrinter::setCurrentY(float y) { s_->pen.setCurrentY(y); }
float PagedDevicePrinter::currentY() { return s_->pen.currentY(); }
float PagedDevicePrinter::textWidth(std::string_view text) { return s_->pen.textWidth(text); }
float PagedDevicePrinter::textHeight(std::string_view text) { return s_->pen.textHeight(text); }
float PagedDevicePrinter::widthShrinkBound(std::string_view text, std::string_view ending) {
    return s_->pen.widthShrinkBound(text, ending);
}

void PagedDevicePrinter::print(std::string_view text) { s_->pen.print(s_->document(), text); }
void PagedDevicePrinter::setDrawMode(std::int16_t mode) { CanvasPen::checkDrawMode(mode); }
float PagedDevicePrinter::twipsPerPixelX() { return s_->pen.twipsPerPixelX(); }
float PagedDevicePrinter::twipsPerPixelY() { return s_->pen.twipsPerPixelY(); }

void PagedDevicePrinter::line(LineStyle style, float x1, float y1, float x2, float y2, Colour colour) {
    const CanvasPen::Box box = s_->pen.box(style, x1, y1, x2, y2, colour);
    s_->pen.draw(s_->document(), box);
}

void PagedDevicePrinter::newPage() {
    s_->document().flush();
    if (!s_->device.newPage())
        throw failures::printJobRefused(s_->name, "a new page cannot be started");
    s_->pen.home();
}

void PagedDevicePrinter::endDoc() {
    if (!s_->canvas)
        return;
    s_->flush();
    s_->close(); // whatever happens, the next output starts a new document
    if (!s_->painter.end())
        throw failures::printJobRefused(s_->name, "the document cannot be completed");
}

void PagedDevicePrinter::abandonDoc() {
    if (!s_->canvas)
        return;
    s_->flush(); // a QPdfWriter keeps what it received, as it did call by call
    s_->close();
    if (s_->abandon)
        s_->abandon();
    s_->painter.end();
}

QString PagedDevicePrinter::takeUncoveredCharacters() { return s_->pen.shaper().takeUncoveredCharacters(); }

} // namespace zp
