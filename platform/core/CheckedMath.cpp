#include "platform/core/CheckedMath.h"

#include "platform/core/ErrorNumbers.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace zp::checked {

namespace {

template <typename T> T narrow(std::int64_t value) {
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
        throw failures::overflow();
    }
    return static_cast<T>(value);
}

template <typename T> T roundHalfEven(double value) {
    // NaN compares false with both limits, so the range test below would let it through to an
    // undefined cast.
    if (std::isnan(value)) {
        throw failures::overflow();
    }
    // nearbyint honours the current rounding mode, which we never change from nearest-even;
    // std::round would send halves away from zero.
    const double rounded = std::nearbyint(value);
    // The range is tested after rounding: for 16 bits, 32767.4 becomes 32767 and passes, while
    // 32767.5 becomes 32768 and throws. Both limits must be exact as doubles, which holds for 16
    // and 32 bits but not for the 64-bit maximum.
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max())) {
        throw failures::overflow();
    }
    return static_cast<T>(rounded);
}

// Inputs of the 64-bit entry points may themselves be near the 64-bit limits.
std::int64_t wideAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // The builtin returns true when the exact sum does not fit; r then holds the wrapped value and
    // is not used.
    if (__builtin_add_overflow(a, b, &r)) {
        throw failures::overflow();
    }
    return r;
}

std::int64_t wideSub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) {
        throw failures::overflow();
    }
    return r;
}

std::int64_t wideMul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
        throw failures::overflow();
    }
    return r;
}

} // namespace

std::int16_t add16(std::int32_t a, std::int32_t b) {
    return narrow<std::int16_t>(std::int64_t{a} + b);
}
std::int16_t sub16(std::int32_t a, std::int32_t b) {
    return narrow<std::int16_t>(std::int64_t{a} - b);
}
std::int16_t mul16(std::int32_t a, std::int32_t b) {
    return narrow<std::int16_t>(std::int64_t{a} * b);
}

std::int32_t add32(std::int64_t a, std::int64_t b) {
    return narrow<std::int32_t>(wideAdd(a, b));
}
std::int32_t sub32(std::int64_t a, std::int64_t b) {
    return narrow<std::int32_t>(wideSub(a, b));
}
std::int32_t mul32(std::int64_t a, std::int64_t b) {
    return narrow<std::int32_t>(wideMul(a, b));
}

std::int16_t toInt16(double value) {
    return roundHalfEven<std::int16_t>(value);
}
std::int32_t toInt32(double value) {
    return roundHalfEven<std::int32_t>(value);
}

double divide(double a, double b) {
    // Negative zero equals 0.0 and throws too.
    if (b == 0.0) {
        throw failures::divisionByZero();
    }
    return a / b;
}

} // namespace zp::checked
