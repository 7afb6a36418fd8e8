#pragma once

#include "platform/core/Failure.h"

#include <cstdint>
#include <optional>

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

// The Failure the operation throws, or nothing when it returns; other exceptions escape.
template <typename Operation> std::optional<Failure> failureOf(Operation&& operation) {
    try {
        operation();
    } catch (const Failure& f) {
        return f;
    }
    return std::nullopt;
}

} // namespace zp::test
