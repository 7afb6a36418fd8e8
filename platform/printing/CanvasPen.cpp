#include "platform/printing/CanvasPen.h"

#include <algorithm>
#include <string>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"
#include "platform/printing/PrintPalette.h"

namespace zp {

namespace {

constexpr double CanvasDpi = CanvasPen::CanvasDotsPerInch;
constexpr float MaxFontSize = 2048.0f;

// Units of a scale mode in one inch, for a device of the given resolution.
double unitsPerInch(ScaleMode mode, double dotsPerInch) {
    return mode == ScaleMode::Twips ? TwipsPerInch : dotsPerInch;
}

void checkScaleMode(ScaleMode mode) {
    if (mode != ScaleMode::Twips && mode != ScaleMode::Pixels)
        throw failures::invalidPropertyValue("ScaleMode", std::to_string(static_cast<int>(mode)));
}

float convert(float value, ScaleMode from, ScaleMode to, double dotsPerInch) {
    checkScaleMode(from);
    checkScaleMode(to);
    return static_cast<float>(double(value) * unitsPerInch(to, dotsPerInch) / unitsPerInch(from, dotsPerInch));
}

} // namespace

CanvasPen::CanvasPen(std::function<PrinterResolution()> deviceResolution) : resolution_(std::move(deviceResolution)) {}

void CanvasPen::setScaleMode(ScaleMode mode) {
    checkScaleMode(mode);
    scaleMode_ = mode;
}

float CanvasPen::scaleX(float value, ScaleMode from, ScaleMode to) const {
    return convert(value, from, to, resolution_().x);
}
float CanvasPen::scaleY(float value, ScaleMode from, ScaleMode to) const {
    return convert(value, from, to, resolution_().y);
}

float CanvasPen::twipsPerPixelX() const { return static_cast<float>(TwipsPerInch / resolution_().x); }
float CanvasPen::twipsPerPixelY() const { return static_cast<float>(TwipsPerInch / resolution_().y); }

double CanvasPen::unitsPerCanvasX() const { return unitsPerInch(scaleMode_, resolution_().x) / CanvasDpi; }
double CanvasPen::unitsPerCanvasY() const { return unitsPerInch(scaleMode_, resolution_().y) / CanvasDpi; }

void CanvasPen::setFontSize(float points) {
    if (!(points > 0.0f) || points > MaxFontSize)
        throw failures::invalidPropertyValue("Font.Size", std::to_string(points));
    font_.size = points;
}

void CanvasPen::home() {
    x_ = 0;
    y_ = 0;
}

float CanvasPen::textWidth(std::string_view text) {
    return static_cast<float>(shaper_.shape(font_, text).widthPx * unitsPerCanvasX());
}

float CanvasPen::textHeight(std::string_view) {
    return static_cast<float>(shaper_.lineHeightPx(font_) * unitsPerCanvasY());
}

// Texts laid out straight from the face are checked; shaped ones (joining scripts, marks,
// fallback fonts) can narrow as they grow, but shaping only changes the forms of the last few
// letters before the cut, which three line heights cover with room to spare.
float CanvasPen::widthShrinkBound(std::string_view text, std::string_view ending) {
    if (shaper_.prefixesNeverNarrow(font_, text, ending))
        return 0.0f;
    return 3.0f * textHeight(text);
}

void CanvasPen::checkDrawMode(std::int16_t mode) {
    // PDF has no raster operations; the copy pen is the one mode a document can show.
    if (mode != DrawModeCopyPen)
        throw failures::invalidPropertyValue("DrawMode", std::to_string(mode));
}

QPageLayout::Orientation CanvasPen::pageOrientation(std::int16_t orientation) {
    if (orientation != OrientationPortrait && orientation != OrientationLandscape)
        throw failures::invalidPropertyValue("Orientation", std::to_string(orientation));
    return orientation == OrientationLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void CanvasPen::checkCopies(std::int16_t copies) {
    if (copies < 1 || copies > MaxCopies)
        throw failures::invalidPropertyValue("Copies", std::to_string(copies));
}

QPointF CanvasPen::print(Canvas& canvas, std::string_view text) {
    const TextShaper::Shaped& shaped = shaper_.shape(font_, text);
    const QPointF at(double(x_) / unitsPerCanvasX(), double(y_) / unitsPerCanvasY());
    canvas.text(at, shaped);
    x_ = 0;
    y_ = static_cast<float>(double(y_) + shaper_.lineHeightPx(font_) * unitsPerCanvasY());
    return at;
}

CanvasPen::Box CanvasPen::box(LineStyle style, float x1, float y1, float x2, float y2, Colour colour) const {
    if (style != LineStyle::BoxFilled && style != LineStyle::BoxOutline)
        throw failures::invalidPropertyValue("Line flags", std::to_string(static_cast<int>(style)));
    Box b;
    b.colour = PrintPalette::colour(colour);
    b.filled = style == LineStyle::BoxFilled;
    const double ux = unitsPerCanvasX(), uy = unitsPerCanvasY();
    b.left = std::min(x1, x2) / ux;
    b.right = std::max(x1, x2) / ux;
    b.top = std::min(y1, y2) / uy;
    b.bottom = std::max(y1, y2) / uy;
    b.endX = x2;
    b.endY = y2;
    return b;
}

QRectF CanvasPen::draw(Canvas& canvas, const Box& b) {
    const QRectF rect = canvas.boxThrough(b.left, b.top, b.right, b.bottom);
    if (b.filled)
        canvas.fill(rect, b.colour);
    else
        canvas.outline(rect, b.colour);
    x_ = b.endX;
    y_ = b.endY;
    return rect;
}

} // namespace zp
