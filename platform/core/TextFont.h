#pragma once

#include "platform/core/Colour.h"

namespace zp {

// A font of the report: the device's own face at a size, bold, italic and underlined or not, and
// the colour its text is drawn in (black unless a cell's style says otherwise; measuring ignores it). Every
// measurement and every text drawn names its font, so no device keeps a current font.
struct TextFont {
    float size = 10.0f; // points
    bool bold = false;
    bool underline = false;
    bool italic = false; // last, so that {size, bold, underline} keeps its meaning
    Colour colour = colour::rgb(0, 0, 0);

    friend bool operator==(const TextFont&, const TextFont&) = default;
};

} // namespace zp
