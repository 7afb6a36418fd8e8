#pragma once

#include <QtGui/qrgb.h>
#include <cstdint>

namespace zp {

// The system colours a report may name by their role, numbered as the classic system colour
// indices (25 has no role); PrintPalette gives each the colour it prints in.
enum class ColourRole : std::uint8_t {
    ScrollBar,
    Desktop,
    ActiveCaption,
    InactiveCaption,
    Menu,
    Window,
    WindowFrame,
    MenuText,
    WindowText,
    CaptionText,
    ActiveBorder,
    InactiveBorder,
    AppWorkspace,
    Highlight,
    HighlightText,
    ButtonFace,
    ButtonShadow,
    GrayText,
    ButtonText,
    InactiveCaptionText,
    ButtonHighlight,
    DarkShadow3D,
    Light3D,
    ToolTipText,
    ToolTipBackground,
    HotLight = 26,
    GradientActiveCaption,
    GradientInactiveCaption,
    MenuHighlight,
    MenuBar,
};

// A colour as the report draws it: an opaque RGB value as Qt holds one (QRgb, 0xffRRGGBB), or a
// system colour by its role, which every output prints from the same fixed light palette
// (PrintPalette), never from the desktop's theme. Black by default.
class Colour final {
public:
    constexpr Colour() = default;
    constexpr Colour(ColourRole role) // NOLINT: a role is a colour
        : role_(role)
        , byRole_(true) {}
    static constexpr Colour rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return Colour(0xFF000000u | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue);
    }

    constexpr bool byRole() const { return byRole_; }
    constexpr ColourRole role() const { return role_; } // when byRole()
    constexpr QRgb rgb() const { return rgb_; }         // when not byRole()

    friend constexpr bool operator==(const Colour&, const Colour&) = default;

private:
    explicit constexpr Colour(QRgb value)
        : rgb_(value) {}

    QRgb rgb_ = 0xFF000000u;
    ColourRole role_ = ColourRole::WindowText;
    bool byRole_ = false;
};

namespace colour {

constexpr Colour rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Colour::rgb(red, green, blue);
}

inline constexpr Colour ButtonFace = ColourRole::ButtonFace;
inline constexpr Colour ButtonShadow = ColourRole::ButtonShadow;

} // namespace colour

} // namespace zp
