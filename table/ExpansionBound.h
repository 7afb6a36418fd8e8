#pragma once

#include <cstdint>
#include <string>

namespace zp::table {

// How far an input stored in less room than it holds (a compressed file, a spreadsheet's ZIP
// entries) may expand before it is refused as a likely bomb: 64 times its own size, at least
// 1 GiB. ZORVANEPRINT_EXPANSION_FLOOR (bytes) may lower that least bound, never raise it, so
// that a small bomb stays small in a test.
class ExpansionBound final {
public:
    static std::uint64_t of(std::uint64_t storedBytes);
    // A size as messages write it: "1.0 GiB", "37.5 MiB", "2.0 KiB", "512 bytes".
    static std::string sizeText(std::uint64_t bytes);
};

} // namespace zp::table
