#include "report/TextFitting.h"

#include "platform/core/Utf8Text.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zp {

namespace {

constexpr std::string_view Ellipsis = "...";
constexpr std::size_t FirstHeadBytes = 64; // of a long text, looked at before the whole
constexpr int GuessedProbes = 3;           // of the search for the longest prefix that fits, before it halves

class Fitter {
public:
    Fitter(TextMeasure& measure, const TextFont& font)
        : measure_(measure)
        , font_(font) {}

    // The text as it is shown in a cell of the given width: whole if it fits, otherwise the
    // longest run of leading characters that fits with "..." attached, "..." alone at the least:
    // what dropping one whole character at a time, measuring each time, gives. The device tells
    // how much narrower a longer prefix can be than a shorter one (0 for plain text, a few em
    // where shaping gives letters narrower forms in context); with that bound, bisection finds a
    // prefix no longer one can fit, and only the few characters below it are tried one by one, so
    // a text of n characters costs about log2(n) measurements. Without a bound, or once two
    // measurements break it, every prefix is tried from the longest down. A long text is measured
    // whole only when its head leaves it a chance to fit, and a cut one never. shownWidth receives
    // the width of the result when it was measured.
    std::string fit(std::string fullText, double limit, TextEnd end, std::optional<float>& shownWidth) {
        if (fullText.empty()) {
            return fullText;
        }
        if (end == TextEnd::Whole && !headAloneMisses(fullText, limit)) {
            const float whole = measure_.textWidth(fullText, font_);
            if (whole < limit) {
                shownWidth = whole;
                return fullText;
            }
        }
        std::vector<std::size_t> ends;
        std::optional<std::size_t> kept = fitInHead(fullText, limit, ends, shownWidth);
        if (!kept) {
            ends = utf8::characterEnds(fullText);
            const double shrink = measure_.widthShrinkBound(fullText, Ellipsis, font_);
            if (shrink >= 0.0 && std::isfinite(shrink)) {
                kept = bisect(fullText, ends, ends.size(), std::nullopt, limit, shrink, shownWidth);
            }
        }
        if (!kept) {
            kept = oneAtATime(fullText, ends, ends.size() - 1, std::nullopt, limit, shownWidth);
        }
        fullText.resize(*kept == 0 ? 0 : ends[*kept - 1]);
        fullText += Ellipsis;
        return fullText;
    }

    // Whether a long text's head alone is so wide that the whole cannot fit: wider than the limit
    // by more than the device's bound on how much the text can narrow as it grows, so that the
    // whole need not be measured. Heads grow fourfold, as in the search below; false once one
    // reaches the text's end, or when the device promises nothing.
    bool headAloneMisses(const std::string& fullText, double limit) {
        if (fullText.size() <= FirstHeadBytes) {
            return false;
        }
        const double shrink = measure_.widthShrinkBound(fullText, "", font_);
        if (!(shrink >= 0.0 && std::isfinite(shrink))) {
            return false;
        }
        for (std::size_t headBytes = FirstHeadBytes; headBytes < fullText.size(); headBytes *= 4) {
            const std::optional<std::vector<std::size_t>> ends = headEnds(fullText, headBytes);
            if (!ends) {
                return false;
            }
            // Written so that a width that is not a number settles nothing.
            if (!ends->empty() && measure_.textWidth(std::string_view(fullText).substr(0, ends->back()),
                                                     font_) >= limit + shrink) {
                return true;
            }
        }
        return false;
    }

    // The character ends of the text's first headBytes bytes, but for the last character there,
    // which may go on past the cut; none when the head reaches the text's end.
    static std::optional<std::vector<std::size_t>> headEnds(std::string_view text, std::size_t headBytes) {
        std::size_t cut = headBytes;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
        if (cut >= text.size()) {
            return std::nullopt;
        }
        std::vector<std::size_t> ends = utf8::characterEnds(text.substr(0, cut));
        ends.pop_back();
        return ends;
    }

    // A cell shows a few dozen characters, so in a long note a short head already misses the
    // limit by more than the device's bound: then no longer prefix can fit, and only that head is
    // segmented and searched, not the whole note again and again. Heads grow fourfold; empty when
    // none of them settles it (then ends is left to the caller).
    std::optional<std::size_t> fitInHead(const std::string& fullText, double limit,
                                         std::vector<std::size_t>& ends, std::optional<float>& shownWidth) {
        const std::string_view text = fullText;
        for (std::size_t headBytes = FirstHeadBytes; headBytes < text.size(); headBytes *= 4) {
            std::optional<std::vector<std::size_t>> head = headEnds(text, headBytes);
            if (!head) {
                return std::nullopt;
            }
            ends = std::move(*head);
            if (ends.empty()) {
                continue;
            }
            const double shrink = measure_.widthShrinkBound(text.substr(0, ends.back()), Ellipsis, font_);
            if (!(shrink >= 0.0 && std::isfinite(shrink))) {
                return std::nullopt;
            }
            const float measured = prefixWidth(fullText, ends, ends.size());
            if (measured < limit + shrink) {
                continue; // a longer prefix may still fit
            }
            return bisect(fullText, ends, ends.size(), measured, limit, shrink, shownWidth);
        }
        return std::nullopt;
    }

    // Width of the first k characters (k >= 1) with "..." attached.
    float prefixWidth(const std::string& fullText, const std::vector<std::size_t>& ends, std::size_t k) {
        std::string candidate(fullText, 0, ends[k - 1]);
        candidate += Ellipsis;
        return measure_.textWidth(candidate, font_);
    }

    // Characters kept, for a text whose whole does not fit, knowing that no prefix longer than hi
    // characters can fit (hi is the whole, or a prefix measured hiWidth that misses the limit by
    // more than the shrink bound). Searches for such a prefix one character longer than lo, the
    // longest that may still fit, and goes down from lo. Widths grow about evenly with the
    // characters, so the first few probes go where the widths measured so far put the limit
    // (usually two settle it), the rest halve what is left. Empty when two measurements break
    // the bound.
    std::optional<std::size_t> bisect(const std::string& fullText, const std::vector<std::size_t>& ends,
                                      std::size_t hi, std::optional<float> hiWidth, double limit,
                                      double shrink, std::optional<float>& shownWidth) {
        std::size_t lo = 0;
        std::optional<float> loWidth;
        for (int probe = 0; hi - lo > 1; ++probe) {
            const std::size_t mid = probe < GuessedProbes
                                        ? guessedProbe(lo, loWidth, hi, hiWidth, limit + shrink)
                                        : lo + (hi - lo) / 2;
            const float measured = prefixWidth(fullText, ends, mid);
            if ((loWidth && measured < *loWidth - shrink) || (hiWidth && measured > *hiWidth + shrink)) {
                return std::nullopt;
            }
            // Written so that a width that is not a number counts as a miss, as it fits nowhere.
            if (measured < limit + shrink) {
                lo = mid;
                loWidth = measured;
            } else {
                hi = mid;
                hiWidth = measured;
            }
        }
        return oneAtATime(fullText, ends, lo, loWidth, limit, shownWidth);
    }

    // The prefix strictly between lo and hi (hi - lo > 1) whose width a straight line through the
    // widths known at both ends (0 at lo without one) puts last below target; the middle when
    // there is no such line.
    static std::size_t guessedProbe(std::size_t lo, std::optional<float> loWidth, std::size_t hi,
                                    std::optional<float> hiWidth, double target) {
        const std::size_t middle = lo + (hi - lo) / 2;
        if (!hiWidth) {
            return middle;
        }
        const double w0 = loWidth ? static_cast<double>(*loWidth) : 0.0;
        const double perCharacter = (static_cast<double>(*hiWidth) - w0) / static_cast<double>(hi - lo);
        const double at = static_cast<double>(lo) + (target - w0) / perCharacter;
        if (!(perCharacter > 0.0) || !std::isfinite(at)) {
            return middle;
        }
        if (!(at >= static_cast<double>(lo + 1))) {
            return lo + 1;
        }
        if (at >= static_cast<double>(hi - 1)) {
            return hi - 1;
        }
        return static_cast<std::size_t>(at);
    }

    // The longest prefix of at most `from` characters that fits, trying each from there down;
    // fromWidth is the width of the first one when it was already measured.
    std::size_t oneAtATime(const std::string& fullText, const std::vector<std::size_t>& ends,
                           std::size_t from, std::optional<float> fromWidth, double limit,
                           std::optional<float>& shownWidth) {
        for (std::size_t k = from; k > 0; --k) {
            const float measured = k == from && fromWidth ? *fromWidth : prefixWidth(fullText, ends, k);
            if (measured < limit) {
                shownWidth = measured;
                return k;
            }
        }
        shownWidth.reset();
        return 0;
    }

private:
    TextMeasure& measure_;
    const TextFont& font_;
};

} // namespace

FittedText shortenToFit(std::string text, double limit, TextMeasure& measure, const TextFont& font,
                        TextEnd end) {
    FittedText fitted;
    fitted.text = Fitter(measure, font).fit(std::move(text), limit, end, fitted.width);
    return fitted;
}

FittedText shortenWithin(std::string text, double limit, TextMeasure& measure, const TextFont& font,
                         TextEnd end) {
    if (text.empty())
        return {};
    FittedText shown = shortenToFit(std::move(text), limit, measure, font, end);
    if (!shown.width)
        shown.width = measure.textWidth(shown.text, font);
    if (!(*shown.width < limit))
        return {};
    return shown;
}

} // namespace zp
