#pragma once

#include "platform/core/CellValue.h"
#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"
#include "report/TextFitting.h"

#include <cstddef>
#include <optional>
#include <string>

namespace zp {

// How a cell's text was made to fit its cell.
enum class CellFit {
    Text,    // not a number: whole, or shortened with "..."
    Whole,   // a number as it is
    Smaller, // a number in a smaller size than its cell's font
    Marks,   // "#" marks in place of a number too wide even at its smallest size
};

// A cell's text as its cell shows it, the font it is drawn in, and its width when that was
// measured on the way.
struct FittedCell {
    std::string text;
    std::optional<float> width;
    TextFont font;
    CellFit fit = CellFit::Whole;
};

// What a number shrinks to at the least, of its cell's font size.
inline constexpr double SmallestNumberScale = 0.7;
// The "#" marks of a number shown as marks, at the most.
inline constexpr std::size_t MostMarks = 1024;
// The characters a caption shows at the most: a caption is one line, and no page's line holds
// more at the report's smallest sizes; capped first, a huge caption costs what a short one does.
inline constexpr std::size_t MostCaptionCharacters = 1000;

// Whether a cell's text is a number, as its grid says (CellValue::isNumber): the report never
// guesses it from the text.
enum class TextKind { Text, Number };
inline TextKind kindOf(const CellValue& value) {
    return value.isNumber() ? TextKind::Number : TextKind::Text;
}

// A cell's text as its cell shows it where it must be narrower than limit (strictly), measured
// in font (the cell's):
// - a number is never cut: as it is where it fits; else in the largest size, in whole tenths of
//   a point below the font's and no smaller than SmallestNumberScale of it, that fits
//   (bisection over those sizes, as a text widens with its size, its first probe where the
//   width measured puts it); else, as spreadsheets show a number too wide for its cell, the
//   most "#" marks that fit in font, one at the least and MostMarks at the most;
// - a text is shortened by shortenToFit.
// An empty text stays empty and is not measured. Failures of the measurements pass through.
FittedCell fitCell(std::string text, TextKind kind, double limit, TextMeasure& measure, const TextFont& font);

// A caption as its header cell shows it where it must be narrower than limit: by shortenWithin
// (left out where not even "..." fits, so that it never reaches over a neighbour), but of a
// caption longer than MostCaptionCharacters only that many characters are candidates.
FittedText fitCaption(std::string caption, double limit, TextMeasure& measure, const TextFont& font);

} // namespace zp
