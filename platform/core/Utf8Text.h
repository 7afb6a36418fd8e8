#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text as users see it: "a character" is a grapheme cluster (a base with its combining
// marks), so shortening never splits a code point or strips a mark from its letter.
namespace zp::utf8 {

bool isValid(std::string_view bytes);

// Invalid sequences become U+FFFD, one per maximal invalid subpart (the Unicode practice).
std::string repaired(std::string_view bytes);

// Byte offsets at which characters end, ascending: for "ab" {1, 2}. The text must be valid.
std::vector<std::size_t> characterEnds(std::string_view text);

} // namespace zp::utf8
