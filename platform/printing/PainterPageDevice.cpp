#include "platform/printing/PainterPageDevice.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"
#include "platform/printing/PrinterResolution.h"

namespace zp {

namespace {

// The printer's resolution, from its device pixel in twips.
PrinterResolution resolutionOf(const PageGeometry& g) {
    // A pixel of 4.8 twips gives 1440 / 4.8 = 300 dots per inch; rounding absorbs the float error
    // of such a pixel size. Neither pixel size may be zero.
    return {qRound(TwipsPerInch / double(g.pixelX)), qRound(TwipsPerInch / double(g.pixelY))};
}

// The painter as every document starts, but for the text hint its owner chose.
QPainter& prepared(QPainter& painter) {
    const bool smoothText = painter.testRenderHint(QPainter::TextAntialiasing);
    PaintCanvas::prepare(painter);
    painter.setRenderHint(QPainter::TextAntialiasing, smoothText);
    return painter;
}

} // namespace

PainterPageDevice::PainterPageDevice(QPainter& painter, const PageGeometry& geometry, TextMeasure& measure)
    : painter_(prepared(painter))
    , geometry_(geometry)
    , measure_(measure)
    , pen_([r = resolutionOf(geometry)] { return r; })
    , canvas_(painter_, QSizeF(double(geometry.pixelX), double(geometry.pixelY)),
              PaintCanvas::Batching::PerPage) {}

PainterPageDevice::~PainterPageDevice() {
    canvas_.flush();
}

float PainterPageDevice::textWidth(std::string_view text, const TextFont& font) {
    return measure_.textWidth(text, font);
}
float PainterPageDevice::textHeight(std::string_view text, const TextFont& font) {
    return measure_.textHeight(text, font);
}
float PainterPageDevice::widthShrinkBound(std::string_view text, std::string_view ending,
                                          const TextFont& font) {
    return measure_.widthShrinkBound(text, ending, font);
}

void PainterPageDevice::fillBox(const PageBox& box, Colour colour) {
    pen_.draw(canvas_, pen_.box(box, colour, true));
}

void PainterPageDevice::outlineBox(const PageBox& box, Colour colour) {
    pen_.draw(canvas_, pen_.box(box, colour, false));
}

void PainterPageDevice::drawText(float x, float y, std::string_view text, const TextFont& font) {
    pen_.text(canvas_, x, y, text, font);
}

void PainterPageDevice::newPage() {
    throw failures::invalidArgument("a new page on a device that paints one page");
}

void PainterPageDevice::finish() {
    canvas_.flush();
}

void PainterPageDevice::abandon() {}

} // namespace zp
