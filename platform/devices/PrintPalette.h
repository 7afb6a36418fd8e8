#pragma once

#include "platform/core/Colour.h"

#include <QColor>

namespace zp {

// Colours as printed: RGB values as they stand, system colours by their role from a fixed light
// palette, never from the desktop's theme, so paper stays white and button faces light grey
// whatever the screen looks like.
class PrintPalette final {
public:
    static QColor colour(Colour value);
};

} // namespace zp
