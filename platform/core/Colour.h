#pragma once

#include <cstdint>

namespace zp {

// Colours are 32-bit: RGB with red in the low byte, or a system colour coded as
// 0x80000000 plus the system colour's index.
using Colour = std::int32_t;

namespace colour {

inline constexpr std::uint32_t SystemFlag = 0x80000000u;

constexpr Colour rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<Colour>(std::uint32_t{red} | (std::uint32_t{green} << 8) |
                               (std::uint32_t{blue} << 16));
}

constexpr Colour system(std::uint32_t index) {
    return static_cast<Colour>(SystemFlag | index);
}

constexpr bool isSystem(Colour c) {
    return (static_cast<std::uint32_t>(c) & SystemFlag) != 0;
}

constexpr std::uint32_t systemIndex(Colour c) {
    return static_cast<std::uint32_t>(c) & ~SystemFlag;
}

inline constexpr Colour ButtonFace = system(15);   // 0x8000000F
inline constexpr Colour ButtonShadow = system(16); // 0x80000010

} // namespace colour

} // namespace zp
