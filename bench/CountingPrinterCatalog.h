#pragma once

#include "platform/core/PrinterCatalog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zp::bench {

// A printer that draws nothing and logs nothing: a fixed font model (every character 10 twips
// per point wide, bold one more, any text 24 twips per point high), US Letter at 600 dpi, and
// counters of the operations the report asks for. It isolates the report's own cost and shows
// how often it measures texts and switches fonts (a call in another font than the call before).
class CountingPrinterCatalog final : public PrinterCatalog, private Printer, private Screen {
public:
    struct Counts {
        std::int64_t textWidth = 0;
        std::int64_t textHeight = 0;
        std::int64_t measuredBytes = 0; // sum of the lengths of all measured texts
        std::int64_t print = 0;
        std::int64_t line = 0;
        std::int64_t fontChanges = 0; // calls in another font than the one before
        std::int64_t pages = 0;
        std::int64_t finished = 0;
    };

    const Counts& counts() const { return counts_; }
    void resetCounts() { counts_ = {}; }

    // PrinterCatalog
    std::vector<PrinterInfo> printers() override { return {PrinterInfo{"Counter"}}; }
    Printer& printer() override { return *this; }
    void setPrinter(const PrinterInfo&) override {}
    Screen& screen() override { return *this; }

private:
    // Printer
    std::string deviceName() override { return "Counter"; }
    void setOrientation(std::int16_t) override {}
    void setCopies(std::int16_t) override {}
    PageGeometry pageGeometry() override { return PageGeometry{12240, 15840, 0, 0, 2.4f, 2.4f}; }
    float textWidth(std::string_view text, const TextFont& font) override {
        use(font);
        ++counts_.textWidth;
        counts_.measuredBytes += static_cast<std::int64_t>(text.size());
        std::int64_t characters = 0;
        for (const char byte : text) {
            characters += (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u ? 1 : 0;
        }
        return static_cast<float>(characters) * font.size * (font.bold ? 11.0f : 10.0f);
    }
    float textHeight(std::string_view text, const TextFont& font) override {
        use(font);
        ++counts_.textHeight;
        counts_.measuredBytes += static_cast<std::int64_t>(text.size());
        return font.size * 24.0f;
    }
    void render(const PageRecord& page) override {
        ++counts_.pages;
        for (const PageRecord::Item& item : page.items()) {
            if (const auto* text = std::get_if<PageRecord::Text>(&item)) {
                use(text->font);
                ++counts_.print;
            } else {
                ++counts_.line;
            }
        }
    }
    void finish() override { ++counts_.finished; }
    void abandon() override {}

    // Screen
    void setMousePointer(MousePointer) override {}
    float twipsPerPixelX() override { return 15.0f; }
    float twipsPerPixelY() override { return 15.0f; }

    void use(const TextFont& font) {
        if (font != font_) {
            font_ = font;
            ++counts_.fontChanges;
        }
    }

    Counts counts_;
    TextFont font_;
};

} // namespace zp::bench
