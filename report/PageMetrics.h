#pragma once

#include <cstdint>

namespace zp {

// The page geometry of the current printer, in twips, in the printer's drawing coordinates
// (origin at the top-left of the printable area).
struct PageMetrics {
    // Whose margins the content keeps: the report's own, or those of the page layout an
    // application set (see layout::pageMetrics), where the content fills its area: the title
    // at its top, the footer's line ending at its bottom.
    enum class Margins { Report, PageLayout };

    Margins margins = Margins::Report;
    std::int32_t leftMargin = 0;
    std::int32_t topMargin = 0;
    std::int32_t rightMargin = 0;
    std::int32_t bottomMargin = 0;
    std::int32_t physOffsetX = 0;
    std::int32_t physOffsetY = 0;
    std::int32_t contentLeft = 0;
    std::int32_t contentTop = 0;
    std::int32_t contentRight = 0;
    std::int32_t contentBottom = 0;
    std::int32_t contentWidth = 0;
    std::int32_t contentHeight = 0;

    friend bool operator==(const PageMetrics&, const PageMetrics&) = default;
};

} // namespace zp
