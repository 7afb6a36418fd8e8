#pragma once

namespace zp {

// Where a grid puts a cell's text within a cell taller than its lines: at the top, or centred.
enum class VerticalAlign {
    Top,
    Center,
};

} // namespace zp
