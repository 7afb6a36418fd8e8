#include "report/CellFitting.h"

#include "platform/core/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zp {

namespace {

// Number sizes are whole tenths of a point: fine enough to use the room, coarse enough that the
// same number in the same cell always gets the same size.
constexpr double TenthsPerPoint = 10.0;

TextFont inTenths(TextFont font, std::int64_t tenths) {
    font.size = static_cast<float>(static_cast<double>(tenths) / TenthsPerPoint);
    return font;
}

// The most "#" marks that fit, from where the width of one puts them; widths of the same mark
// repeated grow with their count, so a step or two from there settles it.
FittedCell marks(double limit, TextMeasure& measure, const TextFont& font) {
    const auto width = [&](std::size_t n) { return measure.textWidth(std::string(n, '#'), font); };
    const double one = width(1);
    std::size_t n = 1;
    if (one > 0.0 && limit / one >= 2.0)
        n = limit / one >= double(MostMarks) ? MostMarks : static_cast<std::size_t>(limit / one);
    float shown = n == 1 ? static_cast<float>(one) : width(n);
    while (n > 1 && !(shown < limit))
        shown = width(--n);
    while (n < MostMarks) {
        const float more = width(n + 1);
        if (!(more < limit))
            break;
        ++n;
        shown = more;
    }
    return FittedCell{std::string(n, '#'), shown, font, CellFit::Marks};
}

// The size in tenths of a point, strictly between lo and hi, where the width measured at the
// font's own size puts the limit (widths grow about in proportion to the size); the middle when
// that width says nothing.
std::int64_t guessedSize(std::int64_t lo, std::int64_t hi, double tenths, double limit, float whole) {
    const double at = std::floor(tenths * limit / static_cast<double>(whole));
    if (!(whole > 0.0f) || !std::isfinite(at))
        return lo + (hi - lo) / 2;
    if (at <= static_cast<double>(lo + 1))
        return lo + 1;
    if (at >= static_cast<double>(hi - 1))
        return hi - 1;
    return static_cast<std::int64_t>(at);
}

FittedCell fitNumber(std::string text, double limit, TextMeasure& measure, const TextFont& font) {
    const float whole = measure.textWidth(text, font);
    if (whole < limit)
        return FittedCell{std::move(text), whole, font, CellFit::Whole};
    const double tenths = static_cast<double>(font.size) * TenthsPerPoint;
    if (!(tenths > 0.0 && tenths < 1e9))
        return marks(limit, measure, font);
    static_assert(SmallestNumberScale == 0.7, "the lowest size is seven tenths of the font's");
    // lo fits or lies below the sizes tried (seven tenths of the font's, up), hi misses (the
    // font's own size did).
    std::int64_t lo = static_cast<std::int64_t>(std::ceil(tenths * 7.0 / 10.0)) - 1;
    std::int64_t hi = static_cast<std::int64_t>(std::ceil(tenths));
    std::optional<float> loWidth;
    for (int probe = 0; hi - lo > 1; ++probe) {
        // The guess first, then its neighbour on the side still open (usually that settles
        // it), then halves.
        const std::int64_t mid = probe == 0   ? guessedSize(lo, hi, tenths, limit, whole)
                                 : probe == 1 ? (loWidth ? lo + 1 : hi - 1)
                                              : lo + (hi - lo) / 2;
        const float measured = measure.textWidth(text, inTenths(font, mid));
        if (measured < limit) {
            lo = mid;
            loWidth = measured;
        } else {
            hi = mid;
        }
    }
    if (!loWidth)
        return marks(limit, measure, font);
    return FittedCell{std::move(text), loWidth, inTenths(font, lo), CellFit::Smaller};
}

} // namespace

FittedCell fitCell(std::string text, TextKind kind, double limit, TextMeasure& measure,
                   const TextFont& font) {
    if (text.empty())
        return FittedCell{std::move(text), std::nullopt, font, CellFit::Text};
    if (kind == TextKind::Number)
        return fitNumber(std::move(text), limit, measure, font);
    FittedText shown = shortenToFit(std::move(text), limit, measure, font);
    return FittedCell{std::move(shown.text), shown.width, font, CellFit::Text};
}

FittedText fitCaption(std::string caption, double limit, TextMeasure& measure, const TextFont& font) {
    if (caption.size() > MostCaptionCharacters) {
        const std::vector<std::size_t> ends = utf8::characterEnds(caption);
        if (ends.size() > MostCaptionCharacters) {
            caption.resize(ends[MostCaptionCharacters]); // one character more than it may show
            return shortenWithin(std::move(caption), limit, measure, font, TextEnd::Cut);
        }
    }
    return shortenWithin(std::move(caption), limit, measure, font);
}

} // namespace zp
