#pragma once

namespace zp {

// An indirect object's reference: its number and generation, written "12 0 R". Only the
// document's allocator makes one with a number.
struct PdfRef final {
    int number = 0;
    int generation = 0;
};

} // namespace zp
