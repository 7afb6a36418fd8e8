#pragma once

#include "platform/core/TextFont.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace zp {

// How a device measures text, in twips: all the page plan and the text shortening need of it.
// Measurements are pure (the same text in the same font measures the same every time) and may
// fail with a zp::Failure.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;

    virtual float textWidth(std::string_view text, const TextFont& font) = 0;
    // The height of a line of text; also how far a text's line reaches below its top.
    virtual float textHeight(std::string_view text, const TextFont& font) = 0;

    // How much narrower, at most, a prefix of text (ending between two characters, with ending
    // attached) can be than a shorter such prefix: 0 where every character adds width, a few em
    // where shaping gives letters narrower forms in context (joining scripts, ligatures), infinity
    // where nothing can be promised. Lets the shortening find the longest prefix that fits by
    // bisection. Never fails. By default nothing is promised: only a device that knows its text
    // layout may answer less.
    virtual float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) {
        static_cast<void>(text);
        static_cast<void>(ending);
        static_cast<void>(font);
        return std::numeric_limits<float>::infinity();
    }

    // Keeps what a device that shapes texts as it measures them needs to draw a text about to be
    // recorded (PageRecord::Text::shaped), so that its own output draws the glyphs measured
    // without shaping the text again: a token only the device that gave it reads, for the next
    // page it renders. 0: nothing kept, as by default. May fail as measuring does.
    virtual std::uint64_t keepShaped(std::string_view text, const TextFont& font) {
        static_cast<void>(text);
        static_cast<void>(font);
        return 0;
    }
};

} // namespace zp
