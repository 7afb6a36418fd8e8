#include "platform/devices/PrintPalette.h"

#include <array>
#include <cstdint>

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
} // namespace

QColor PrintPalette::colour(Colour value) {
    if (value.byRole())
        return QColor::fromRgb(QRgb(0xFF000000u | Light[std::size_t(value.role())]));
    return QColor::fromRgb(value.rgb());
}

} // namespace zp
