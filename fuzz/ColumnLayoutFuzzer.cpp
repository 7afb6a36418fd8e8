// The column layout text put into an in-memory grid (invariants in LayoutFuzzing.h).
#include "fuzz/LayoutFuzzing.h"
#include "platform/testing/MemoryGrid.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zp::MemoryGrid grid;
    zp::fuzzing::fuzzLayoutInput(grid, data, size);
    return 0;
}
