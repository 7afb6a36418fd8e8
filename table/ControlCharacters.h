#pragma once

#include <cstddef>
#include <string_view>

// The control characters a printed cell leaves out: C0 but tab (a blank) and line ends (a cell's
// line break prints as a blank), DEL, and C1 (U+0080 to U+009F). The printed report names them in
// its warning; the table tool also says where the first one stands.
namespace zp::table::controls {

// The offset in UTF-8 text of the first such character; npos when it has none. Quick on text
// with none, so that every byte of a large input can go through it.
std::size_t firstLeftOut(std::string_view text);

} // namespace zp::table::controls
