#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text as users see it: "a character" is a grapheme cluster (a base with its combining
// marks), so shortening never splits a code point or strips a mark from its letter.
namespace zp::utf8 {

bool isValid(std::string_view bytes);

// The length of bytes less a sequence cut off at their end (a lead byte with fewer continuation
// bytes after it than it needs): where text read piece by piece can end a piece so that valid
// text stays valid piece by piece.
std::size_t completeLength(std::string_view bytes);

// Invalid sequences become U+FFFD, one per maximal invalid subpart (the Unicode practice).
std::string repaired(std::string_view bytes);

// Byte offsets at which characters end, ascending: for "ab" {1, 2}. The text must be valid.
std::vector<std::size_t> characterEnds(std::string_view text);

} // namespace zp::utf8
