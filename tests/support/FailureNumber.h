#pragma once

#include "platform/core/Failure.h"

#include <cstdint>

namespace zp::test {

// The number of the Failure the operation throws, or 0 when it returns. Other exceptions escape,
// so that a test sees them as faults instead of as no failure.
template <typename Operation> std::int32_t failureNumber(Operation&& operation) {
    try {
        operation();
    } catch (const Failure& f) {
        return f.number();
    }
    return 0;
}

} // namespace zp::test
