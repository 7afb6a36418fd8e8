#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zp::table {

// The mark between a number's whole part and its fraction.
enum class DecimalMark { Point, Comma };

// The conventions in which a text is a number, as people write them: an optional sign (+, -,
// U+2212), digits in groups of three or not, a fraction after the decimal mark, an exponent
// (ungrouped only), a percent sign or a currency sign before or after, blanks around. With a
// decimal point, groups are set off by commas, blanks or apostrophes (1,234.5); with a decimal
// comma, by points or blanks (1.234,5 and 1 234,5). "-", "." and "e5" are no numbers.
struct NumberConventions {
    bool point = false;
    bool comma = false;
    bool any() const { return point || comma; }
};
NumberConventions numberConventions(std::string_view text);

// A number as isNumberText's first convention: any number with a decimal point (for tests and
// callers that need no convention).
bool isNumberText(std::string_view text);

// The number in text, read with mark, written with exactly decimals digits after the same mark
// (rounded half away from zero), its grouping, sign and affixes kept; empty when text is not a
// number in that convention.
std::optional<std::string> withDecimals(std::string_view text, int decimals, DecimalMark mark);

} // namespace zp::table
