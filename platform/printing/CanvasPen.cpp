#include "platform/printing/CanvasPen.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Printer.h"
#include "platform/core/Twips.h"
#include "platform/printing/PrintPalette.h"

#include <algorithm>
#include <limits>
#include <string>
#include <variant>

namespace zp {

namespace {

constexpr float MaxFontSize = 2048.0f;

// Multiplies before dividing, in double, and narrows to float only at the end: 300 pixels at 600
// dots per inch are 720 twips.
float toTwips(std::int32_t pixels, double dotsPerInch) {
    return static_cast<float>(double(static_cast<float>(pixels)) * TwipsPerInch / dotsPerInch);
}

} // namespace

CanvasPen::CanvasPen(std::function<PrinterResolution()> deviceResolution)
    : resolution_(std::move(deviceResolution)) {}

float CanvasPen::pixelX() const {
    return static_cast<float>(TwipsPerInch / resolution_().x);
}
float CanvasPen::pixelY() const {
    return static_cast<float>(TwipsPerInch / resolution_().y);
}
QSizeF CanvasPen::devicePixel() const {
    const PrinterResolution r = resolution_();
    return {CanvasDotsPerInch / double(r.x), CanvasDotsPerInch / double(r.y)};
}
float CanvasPen::pixelsToTwipsX(std::int32_t pixels) const {
    return toTwips(pixels, resolution_().x);
}
float CanvasPen::pixelsToTwipsY(std::int32_t pixels) const {
    return toTwips(pixels, resolution_().y);
}

void CanvasPen::checkFont(const TextFont& font) {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // rejected too.
    if (!(font.size > 0.0f) || font.size > MaxFontSize)
        throw failures::invalidPropertyValue("Font.Size", std::to_string(font.size));
}

float CanvasPen::textWidth(std::string_view text, const TextFont& font) {
    checkFont(font);
    return static_cast<float>(shaper_.shape(font, text).widthPx);
}

float CanvasPen::textHeight(const TextFont& font) {
    checkFont(font);
    return static_cast<float>(shaper_.lineHeightPx(font));
}

// Texts laid out straight from the face are checked; shaped ones (joining scripts, marks,
// fallback fonts) can narrow as they grow, but shaping only changes the forms of the last few
// letters before the cut, which three line heights cover with room to spare.
float CanvasPen::widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) {
    // The same test as checkFont, but answered with infinity instead of an exception; past it,
    // textHeight() below cannot throw for the size.
    if (!(font.size > 0.0f) || font.size > MaxFontSize)
        return std::numeric_limits<float>::infinity();
    if (shaper_.prefixesNeverNarrow(font, text, ending))
        return 0.0f;
    return 3.0f * textHeight(font);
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

const TextShaper::Shaped& CanvasPen::shape(const PageRecord::Text& text) {
    checkFont(text.font);
    return shaper_.shape(text.font, text.text, TextShaper::Purpose::Draw);
}

QRectF CanvasPen::rect(const PageBox& box) const {
    const QSizeF pixel = devicePixel();
    const double left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
    const double top = std::min(box.y1, box.y2), bottom = std::max(box.y1, box.y2);
    return {QPointF(left, top), QPointF(right + pixel.width(), bottom + pixel.height())};
}

QColor CanvasPen::colour(Colour colour) {
    return PrintPalette::colour(colour);
}

void CanvasPen::check(const PageRecord& page) {
    for (const PageRecord::Item& item : page.items())
        std::visit(PageItemVisitor{
                       [](const PageRecord::Fill& f) { PrintPalette::colour(f.colour); },
                       [](const PageRecord::Outline& o) { PrintPalette::colour(o.colour); },
                       [](const PageRecord::Text& t) {
                           checkFont(t.font);
                           PrintPalette::colour(t.font.colour);
                       },
                   },
                   item);
}

} // namespace zp
