#pragma once

#include "platform/core/Colour.h"
#include "platform/core/PageDevice.h"
#include "platform/printing/Canvas.h"
#include "platform/printing/PrinterResolution.h"
#include "platform/printing/TextShaper.h"

#include <QColor>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zp {

// What every printer of ours does between the report's calls and the canvas: texts shaped on the
// canvas and measured in twips, boxes turned into canvas boxes by the one-pixel rule, the device
// pixel and the physical offsets in twips. The printers differ only in where documents go, so
// they draw alike: the built-in printers and the printer over an application's paint device
// share this. The device's resolution (across and down the page as it is turned) is asked for at
// each conversion, as it may change with the orientation. One canvas pixel is one twip.
class CanvasPen final {
public:
    // One canvas pixel per twip: fine enough that fonts keep their point sizes (Qt sizes a font
    // in whole canvas pixels) whatever the printer's own resolution.
    static constexpr int CanvasDotsPerInch = 1440;

    explicit CanvasPen(std::function<PrinterResolution()> deviceResolution);

    // One device pixel, and a number of device pixels, in twips.
    float pixelX() const;
    float pixelY() const;
    float pixelsToTwipsX(std::int32_t pixels) const;
    float pixelsToTwipsY(std::int32_t pixels) const;

    static void checkFont(const TextFont& font); // 380 unless 0 < size <= 2048
    float textWidth(std::string_view text, const TextFont& font);
    float textHeight(const TextFont& font);
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font);
    // Portrait or landscape as Qt's page layout names them; 380 for any other value.
    static QPageLayout::Orientation pageOrientation(std::int16_t orientation);
    static void checkCopies(std::int16_t copies); // 1 to MaxCopies; 380 otherwise

    // Draws text with the top-left of its line at (x, y) twips; returns where, in canvas pixels.
    QPointF text(Canvas& canvas, float x, float y, std::string_view text, const TextFont& font);

    // A box of the report in canvas pixels, checked (380 for an unknown colour) before any
    // document is opened for it.
    struct Box {
        double left = 0, top = 0, right = 0, bottom = 0; // the corners' pixels
        QColor colour;
        bool filled = false;
    };
    Box box(const PageBox& box, Colour colour, bool filled) const;
    // Draws it, reaching to the far edge of its last pixel; returns the rectangle drawn.
    QRectF draw(Canvas& canvas, const Box& box);

    TextShaper& shaper() { return shaper_; }

private:
    std::function<PrinterResolution()> resolution_;
    TextShaper shaper_{CanvasDotsPerInch};
};

} // namespace zp
