#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/PrinterDevice.h"

namespace zp::bench {

// A printer that draws nothing and logs nothing: a fixed font model (every character 10 twips
// per point wide, bold one more, any text 24 twips per point high), US Letter at 600 dpi, and
// counters of the operations the report asks for. It isolates the report's own cost and shows
// how often it measures texts and changes fonts.
class CountingPrinterDevice final : public PrinterDevice, private Printer, private Screen {
public:
    struct Counts {
        std::int64_t textWidth = 0;
        std::int64_t textHeight = 0;
        std::int64_t measuredBytes = 0; // sum of the lengths of all measured texts
        std::int64_t print = 0;
        std::int64_t line = 0;
        std::int64_t fontChanges = 0; // setFontSize, setFontBold, setFontUnderline
        std::int64_t newPage = 0;
        std::int64_t endDoc = 0;
    };

    const Counts& counts() const { return counts_; }
    void resetCounts() { counts_ = {}; }

    // PrinterDevice
    std::vector<PrinterInfo> printers() override { return {PrinterInfo{"Counter"}}; }
    Printer& printer() override { return *this; }
    void setPrinter(const PrinterInfo&) override {}
    std::int32_t getDeviceCaps(std::int32_t, std::int32_t) override { return 0; }
    Screen& screen() override { return *this; }

private:
    // Printer
    std::string deviceName() override { return "Counter"; }
    void setOrientation(std::int16_t) override {}
    void setCopies(std::int16_t) override {}
    void setScaleMode(ScaleMode) override {}
    std::int32_t hDC() override { return 1; }
    float scaleX(float value, ScaleMode, ScaleMode) override { return value * 2.4f; }
    float scaleY(float value, ScaleMode, ScaleMode) override { return value * 2.4f; }
    std::int32_t width() override { return 12240; }
    std::int32_t height() override { return 15840; }
    float fontSize() override { return size_; }
    void setFontSize(float points) override {
        size_ = points;
        ++counts_.fontChanges;
    }
    void setFontBold(bool bold) override {
        bold_ = bold;
        ++counts_.fontChanges;
    }
    void setFontUnderline(bool underline) override {
        underline_ = underline;
        ++counts_.fontChanges;
    }
    bool fontBold() override { return bold_; }
    bool fontUnderline() override { return underline_; }
    void setCurrentX(float x) override { x_ = x; }
    void setCurrentY(float y) override { y_ = y; }
    float currentY() override { return y_; }
    float textWidth(std::string_view text) override {
        ++counts_.textWidth;
        counts_.measuredBytes += static_cast<std::int64_t>(text.size());
        std::int64_t characters = 0;
        for (const char byte : text) {
            characters += (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u ? 1 : 0;
        }
        return static_cast<float>(characters) * size_ * (bold_ ? 11.0f : 10.0f);
    }
    float textHeight(std::string_view text) override {
        ++counts_.textHeight;
        counts_.measuredBytes += static_cast<std::int64_t>(text.size());
        return size_ * 24.0f;
    }
    void print(std::string_view) override {
        ++counts_.print;
        x_ = 0;
        y_ += size_ * 24.0f;
    }
    void setDrawMode(std::int16_t) override {}
    // Serves the printer and the screen alike (the report asks only the printer).
    float twipsPerPixelX() override { return 2.4f; }
    float twipsPerPixelY() override { return 2.4f; }
    void line(LineStyle, float, float, float x2, float y2, Colour) override {
        ++counts_.line;
        x_ = x2;
        y_ = y2;
    }
    void newPage() override { ++counts_.newPage; }
    void endDoc() override { ++counts_.endDoc; }
    void abandonDoc() override {}

    // Screen
    void setMousePointer(MousePointer) override {}

    Counts counts_;
    float size_ = 10.0f;
    bool bold_ = false;
    bool underline_ = false;
    float x_ = 0;
    float y_ = 0;
};

} // namespace zp::bench
