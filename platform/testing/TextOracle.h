#pragma once

#include "platform/core/Utf8Text.h"

#include <string_view>

namespace zp::test {

// The text without its last character as users see it; "" stays "". What the fitting rule's
// oracles drop, one character at a time, to check the engine's faster search against.
inline std::string_view withoutLastCharacter(std::string_view text) {
    // Cluster boundaries can depend on everything before them (runs of regional indicators pair
    // up from the start), so the whole text is segmented.
    const auto ends = utf8::characterEnds(text);
    return text.substr(0, ends.size() > 1 ? ends[ends.size() - 2] : 0);
}

} // namespace zp::test
