#pragma once

#include <cstdint>

namespace zp {

// A device's page as the report lays it out, in twips: the paper as turned, the unprintable
// left and top margins (where the drawing origin lies on the paper, converted by the device from
// its whole pixels), and one device pixel across and down (the width of one-pixel rules).
struct PageGeometry {
    std::int32_t paperWidth = 0;
    std::int32_t paperHeight = 0;
    float offsetX = 0;
    float offsetY = 0;
    float pixelX = 0;
    float pixelY = 0;

    friend bool operator==(const PageGeometry&, const PageGeometry&) = default;
};

} // namespace zp
