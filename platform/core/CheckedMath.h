#pragma once

#include <cstdint>

// Fixed-width arithmetic as the report's geometry needs it: signed 16- and 32-bit results with
// overflow detection, and float-to-integer conversion rounding halves to the even neighbour.
// Every failure is a zp::Failure: 6 "Overflow" or 11 "Division by zero".
namespace zp::checked {

std::int16_t add16(std::int32_t a, std::int32_t b);
std::int16_t sub16(std::int32_t a, std::int32_t b);
std::int16_t mul16(std::int32_t a, std::int32_t b);

std::int32_t add32(std::int64_t a, std::int64_t b);
std::int32_t sub32(std::int64_t a, std::int64_t b);
std::int32_t mul32(std::int64_t a, std::int64_t b);

// Nearest integer, halves to even (337.5 -> 338, 352.5 -> 352, 2.5 -> 2); NaN and values
// out of range fail with Overflow.
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

// a / b in double precision; b == 0 fails with Division by zero.
double divide(double a, double b);

} // namespace zp::checked
