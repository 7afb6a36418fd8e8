#pragma once

#include "platform/core/Colour.h"

#include <optional>

namespace zp {

// How a grid shows one cell beyond its text: the font's bold, italic and underline, and the
// text's and the cell's colours (RGB, already laid on white paper where the grid's colour is
// translucent). A plain cell is all false and without colours; the report then prints it in its
// own font, black on white.
struct CellStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<Colour> foreground;
    std::optional<Colour> background;

    bool isPlain() const { return !bold && !italic && !underline && !foreground && !background; }
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

} // namespace zp
