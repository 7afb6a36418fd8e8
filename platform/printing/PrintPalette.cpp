#include "platform/printing/PrintPalette.h"

#include "platform/core/ErrorNumbers.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zp {

namespace {

// Index: scroll bar, desktop, active caption, inactive caption, menu, window, window frame,
// menu text, window text, caption text, active border, inactive border, application workspace,
// highlight, highlight text, button face, button shadow, grey text, button text, inactive
// caption text, button highlight, 3D dark shadow, 3D light, tooltip text, tooltip background,
// (unused), hot light, gradient active caption, gradient inactive caption, menu highlight,
// menu bar.
constexpr std::array<std::uint32_t, 31> Light = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};
constexpr std::uint32_t UnusedIndex = 25;

std::string hex(Colour value) {
    char text[16];
    std::snprintf(text, sizeof text, "&H%08X", static_cast<unsigned>(value));
    return text;
}

} // namespace

QColor PrintPalette::colour(Colour value) {
    const auto bits = static_cast<std::uint32_t>(value);
    if (colour::isSystem(value)) {
        const std::uint32_t index = colour::systemIndex(value);
        if (index >= Light.size() || index == UnusedIndex)
            throw failures::invalidPropertyValue("Colour", hex(value));
        const std::uint32_t rgb = Light[index]; // written as 0xRRGGBB
        return QColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    if (bits > 0xFFFFFFu)
        throw failures::invalidPropertyValue("Colour", hex(value));
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

} // namespace zp
