#pragma once

#include <cstdint>
#include <optional>

namespace zp {

// Margins from the paper's edges, twips, on the paper as turned.
struct PageMargins {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const PageMargins&, const PageMargins&) = default;
};

// A device's page as the report lays it out, in twips: the paper as turned, the unprintable
// left and top margins (where the drawing origin lies on the paper, converted by the device from
// its whole pixels), and one device pixel across and down (the width of one-pixel rules).
// layoutMargins: the margins of the page layout an application set on its own device (a
// QPrinter's or QPdfWriter's), which the report may keep (see layout::pageMetrics); none on the
// built-in printers, which keep the report's own.
struct PageGeometry {
    PageGeometry() = default;
    // The six values of every device, in order, and the layout's margins where there are any.
    PageGeometry(std::int32_t paperWidth_, std::int32_t paperHeight_, float offsetX_, float offsetY_,
                 float pixelX_, float pixelY_, std::optional<PageMargins> layoutMargins_ = std::nullopt)
        : paperWidth(paperWidth_)
        , paperHeight(paperHeight_)
        , offsetX(offsetX_)
        , offsetY(offsetY_)
        , pixelX(pixelX_)
        , pixelY(pixelY_)
        , layoutMargins(layoutMargins_) {}

    std::int32_t paperWidth = 0;
    std::int32_t paperHeight = 0;
    float offsetX = 0;
    float offsetY = 0;
    float pixelX = 0;
    float pixelY = 0;
    std::optional<PageMargins> layoutMargins;

    friend bool operator==(const PageGeometry&, const PageGeometry&) = default;
};

} // namespace zp
