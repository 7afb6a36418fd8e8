#pragma once

#include <cstdint>

namespace zp {

// The grid's text alignment. Kept as a plain 32-bit value because the report must handle any
// value a grid returns, not only the three it knows how to place.
using HorizontalAlign = std::int32_t;

namespace align {
inline constexpr HorizontalAlign Left = 0;
inline constexpr HorizontalAlign Center = 1;
inline constexpr HorizontalAlign Right = 2;
} // namespace align

} // namespace zp
