#pragma once

#include <string_view>

namespace zp::table {

// A decimal number as data files write them: optional sign, digits with an optional fraction,
// an optional exponent. Blanks around it are allowed.
bool isNumberText(std::string_view text);

} // namespace zp::table
