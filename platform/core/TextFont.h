#pragma once

namespace zp {

// A font of the report: the device's own face at a size, bold, italic and underlined or not. Every
// measurement and every text drawn names its font, so no device keeps a current font.
struct TextFont {
    float size = 10.0f; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const TextFont&, const TextFont&) = default;
};

} // namespace zp
