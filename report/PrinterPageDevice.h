#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/PrinterDevice.h"
#include "platform/core/PageDevice.h"

namespace zp {

// The current printer of a printer device as a page device: geometry from its scale mode, device
// context and capability query, the font switched only when a call needs another one, the copy
// pen set before the first box. Remembers the printer's font as it found it, for restoreFont.
class PrinterPageDevice final : public PageDevice {
public:
    explicit PrinterPageDevice(PrinterDevice& device) : device_(device), printer_(device.printer()) {}

    // The printer's font as found, read once.
    TextFont baseFont() {
        if (!found_) {
            found_ = TextFont{printer_.fontSize(), printer_.fontBold(), printer_.fontUnderline()};
            current_ = found_;
        }
        return *found_;
    }

    // Puts the font back as it was found, so that a failed report hands the next one the same base
    // font.
    void restoreFont() {
        if (!found_)
            return;
        printer_.setFontSize(found_->points);
        printer_.setFontBold(found_->bold);
        printer_.setFontUnderline(found_->underline);
    }

    PageGeometry pageGeometry() override {
        printer_.setScaleMode(ScaleMode::Twips);
        PageGeometry g;
        const std::int32_t offsetX = device_.getDeviceCaps(printer_.hDC(), PHYSICALOFFSETX);
        g.offsetX = printer_.scaleX(static_cast<float>(offsetX), ScaleMode::Pixels, ScaleMode::Twips);
        const std::int32_t offsetY = device_.getDeviceCaps(printer_.hDC(), PHYSICALOFFSETY);
        g.offsetY = printer_.scaleY(static_cast<float>(offsetY), ScaleMode::Pixels, ScaleMode::Twips);
        g.paperWidth = printer_.width();
        g.paperHeight = printer_.height();
        g.pixelX = printer_.twipsPerPixelX();
        g.pixelY = printer_.twipsPerPixelY();
        return g;
    }

    float textWidth(std::string_view text, const TextFont& font) override {
        use(font);
        return printer_.textWidth(text);
    }
    float textHeight(std::string_view text, const TextFont& font) override {
        use(font);
        return printer_.textHeight(text);
    }
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) override {
        use(font);
        return printer_.widthShrinkBound(text, ending);
    }

    void fillBox(const PageBox& box, Colour colour) override { line(LineStyle::BoxFilled, box, colour); }
    void outlineBox(const PageBox& box, Colour colour) override { line(LineStyle::BoxOutline, box, colour); }

    void drawText(float x, float y, std::string_view text, const TextFont& font) override {
        use(font);
        printer_.setCurrentY(y);
        printer_.setCurrentX(x);
        printer_.print(text);
    }

    void newPage() override { printer_.newPage(); }
    void finish() override { printer_.endDoc(); }
    void abandon() override { printer_.abandonDoc(); }

private:
    void use(const TextFont& font) {
        baseFont();
        if (current_->points != font.points) {
            printer_.setFontSize(font.points);
            current_->points = font.points;
        }
        if (current_->bold != font.bold) {
            printer_.setFontBold(font.bold);
            current_->bold = font.bold;
        }
        if (current_->underline != font.underline) {
            printer_.setFontUnderline(font.underline);
            current_->underline = font.underline;
        }
    }

    void line(LineStyle style, const PageBox& box, Colour colour) {
        if (!copyPen_) {
            printer_.setDrawMode(DrawModeCopyPen);
            copyPen_ = true;
        }
        printer_.line(style, box.x1, box.y1, box.x2, box.y2, colour);
    }

    PrinterDevice& device_;
    Printer& printer_;
    std::optional<TextFont> found_;
    std::optional<TextFont> current_;
    bool copyPen_ = false;
};

} // namespace zp
