#include "table/ColumnWidths.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zp::table {

namespace {

constexpr std::int32_t MarginPixels = 8;
constexpr std::int32_t MinPixels = 24;
constexpr std::int32_t MaxPixels = 320;
constexpr std::size_t MeasuredBytes = 400; // longer texts are cut to the bound anyway

double widthOf(TextMeasure& printer, std::string_view text, const TextFont& font) {
    if (text.size() > MeasuredBytes) {
        // Steps back while the first dropped byte continues a UTF-8 character, so none is split:
        // if byte 400 is a character's second byte, the cut moves to 399.
        std::size_t cut = MeasuredBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut);
    }
    return printer.textWidth(text, font);
}

} // namespace

std::vector<std::int32_t> measureColumnWidths(TableGrid& grid, const std::vector<std::int32_t>& columns,
                                              TextMeasure& printer, float points, std::int32_t sampleRows) {
    std::vector<double> twips(columns.size(), 0.0);
    const TextFont caption{points, true, false};
    const TextFont cell{points};
    for (std::size_t i = 0; i < columns.size(); ++i)
        twips[i] = widthOf(printer, grid.columnHeader(columns[i]), caption);
    const std::int32_t rows = std::min(grid.rowCount(), sampleRows);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::size_t i = 0; i < columns.size(); ++i)
            twips[i] = std::max(twips[i], widthOf(printer, grid.cellValue(r, columns[i]).toText(), cell));
    // Pixels of the size the grid gives the report, which prints them so where they keep their widths.
    const double pixelTwips = grid.columnPixelTwips();
    const double grown = points / TextFont{}.size;
    const auto scaled = [grown](std::int32_t pixels) {
        return static_cast<std::int32_t>(std::lround(pixels * grown));
    };
    std::vector<std::int32_t> pixels;
    for (const double w : twips)
        pixels.push_back(
            std::clamp(static_cast<std::int32_t>(std::ceil(w / pixelTwips)) + scaled(MarginPixels),
                       scaled(MinPixels), scaled(MaxPixels)));
    return pixels;
}

} // namespace zp::table
