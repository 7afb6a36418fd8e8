#pragma once

#include <QColor>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/core/Colour.h"
#include "platform/core/PrinterTypes.h"
#include "platform/printing/Canvas.h"
#include "platform/printing/PrinterResolution.h"
#include "platform/printing/TextShaper.h"

namespace zp {

// What every printer of ours does between the report's calls and the canvas: the font, the
// current position and the scale mode, texts shaped on the canvas and measured in the scale
// mode's units, and boxes turned into canvas boxes by the one-pixel rule. The printers differ
// only in where documents go, so they draw alike: the built-in printers and the printer over an
// application's paint device share this. The device's resolution (across and down the page as it
// is turned) is asked for at each conversion, as it may change with the orientation.
class CanvasPen final {
public:
    // One canvas pixel per twip: fine enough that fonts keep their point sizes (Qt sizes a font
    // in whole canvas pixels) whatever the printer's own resolution.
    static constexpr int CanvasDotsPerInch = 1440;

    explicit CanvasPen(std::function<PrinterResolution()> deviceResolution);

    void setScaleMode(ScaleMode mode); // 380 for other values
    float scaleX(float value, ScaleMode from, ScaleMode to) const;
    float scaleY(float value, ScaleMode from, ScaleMode to) const;
    float twipsPerPixelX() const;
    float twipsPerPixelY() const;

    const FontState& font() const { return font_; }
    void setFontSize(float points); // 380 unless 0 < points <= 2048
    void setFontBold(bool bold) { font_.bold = bold; }
    void setFontUnderline(bool underline) { font_.underline = underline; }

    void setCurrentX(float x) { x_ = x; }
    void setCurrentY(float y) { y_ = y; }
    float currentY() const { return y_; }
    void home(); // position 0, 0

    float textWidth(std::string_view text);
    float textHeight(std::string_view text);
    float widthShrinkBound(std::string_view text, std::string_view ending);
    static void checkDrawMode(std::int16_t mode); // the copy pen only; 380 otherwise
    // Portrait or landscape as Qt's page layout names them; 380 for any other value.
    static QPageLayout::Orientation pageOrientation(std::int16_t orientation);
    static void checkCopies(std::int16_t copies); // 1 to MaxCopies; 380 otherwise

    // Draws text with its top-left at the current position, then CurrentX = 0 and CurrentY one
    // line down; returns where it was drawn, in canvas pixels.
    QPointF print(Canvas& canvas, std::string_view text);

    // A box of the report in canvas pixels, checked (380 for an unknown style or colour) before
    // any document is opened for it.
    struct Box {
        double left = 0, top = 0, right = 0, bottom = 0; // the corners' pixels
        QColor colour;
        bool filled = false;
        float endX = 0, endY = 0; // the second corner, the next current position
    };
    Box box(LineStyle style, float x1, float y1, float x2, float y2, Colour colour) const;
    // Draws it (reaching to the far edge of its last pixel) and moves to its second corner;
    // returns the rectangle drawn.
    QRectF draw(Canvas& canvas, const Box& box);

    TextShaper& shaper() { return shaper_; }

private:
    double unitsPerCanvasX() const;
    double unitsPerCanvasY() const;

    std::function<PrinterResolution()> resolution_;
    ScaleMode scaleMode_ = ScaleMode::Twips;
    FontState font_;
    float x_ = 0, y_ = 0;
    TextShaper shaper_{CanvasDotsPerInch};
};

} // namespace zp
