#pragma once

#include "platform/core/Colour.h"

#include <QColor>

namespace zp {

// Colours as printed: RGB values (red in the low byte) as they stand, system colours from a fixed
// light palette (the classic system colour indices 0 to 30), never from the desktop's theme, so
// paper stays white and button faces light grey whatever the screen looks like. Any other value
// fails with InvalidPropertyValue.
class PrintPalette final {
public:
    static QColor colour(Colour value);
};

} // namespace zp
