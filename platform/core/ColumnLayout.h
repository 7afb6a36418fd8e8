#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// One column's part of a grid's column layout.
struct ColumnLayoutEntry {
    std::string key;
    std::int32_t width = 0; // pixels
    bool visible = true;
    std::int32_t position = 0; // display position from 0 (the text writes it from 1)
    friend bool operator==(const ColumnLayoutEntry&, const ColumnLayoutEntry&) = default;
};

// The column layout text shared by every grid: readable, versioned, one line per column in
// index order. Keys are escaped, so any key survives a round trip.
namespace columnlayout {

std::string format(const std::vector<ColumnLayoutEntry>& columns);

// Parses a layout for a grid whose columns have the given keys (in index order). The text must
// name exactly those columns, once each, with widths 0..32767 and display positions forming
// 1..n (0..n - 1 in the result); anything else fails with InvalidPropertyValue and a
// description of what is wrong. The result is in the grid's column order. The empty text is not
// a layout: callers treat it as "no change".
std::vector<ColumnLayoutEntry> parse(std::string_view text, const std::vector<std::string>& keys);

} // namespace columnlayout

} // namespace zp
