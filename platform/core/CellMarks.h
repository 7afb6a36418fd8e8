#pragma once

#include "platform/core/Colour.h"
#include "platform/core/PageImage.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zp {

// A cell's check state as a view draws its check box.
enum class CheckMark : std::uint8_t { Unchecked, PartlyChecked, Checked };

// What a grid shows at the start of a cell, before its text, as a view does: a check box, then a
// decoration, an image (an icon at the size the view shows it) or a colour (a filled swatch).
// None of them by default: such a cell prints its text alone.
struct CellMarks {
    std::optional<CheckMark> check;
    std::shared_ptr<const PageImage> image; // at most one of image and swatch
    std::optional<Colour> swatch;           // laid on white paper already, as CellStyle's colours

    bool empty() const { return !check && !image && !swatch; }
};

} // namespace zp
