#pragma once

#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"

#include <optional>
#include <string>

namespace zp {

// A text as a cell shows it, and its width when that was measured on the way.
struct FittedText {
    std::string text;
    std::optional<float> width;
};

// Whether a text is all there is (Whole), or the head of a longer one, never shown whole (Cut):
// then it shows as if it did not fit, at most all but its last character with "..." attached.
enum class TextEnd { Whole, Cut };

// The text as it is shown where it must be narrower than limit (strictly): whole if it fits,
// otherwise the longest run of leading characters that fits with "..." attached, "..." alone at
// the least, whether that fits or not. The result is exactly what dropping one whole character
// at a time and measuring each time with the "..." attached gives, at about log2(n) measurements
// for a text of n characters (see the device's widthShrinkBound). An empty text stays empty and
// is not measured. Failures of the measurements pass through.
FittedText shortenToFit(std::string text, double limit, TextMeasure& measure, const TextFont& font,
                        TextEnd end = TextEnd::Whole);

// The same where nothing may reach past the limit: a text that does not fit even as "..." alone
// is left out (empty); the width of what is shown is always given.
FittedText shortenWithin(std::string text, double limit, TextMeasure& measure, const TextFont& font,
                         TextEnd end = TextEnd::Whole);

} // namespace zp
