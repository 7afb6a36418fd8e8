#pragma once

#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"
#include "report/TextFitting.h"

#include <string>
#include <vector>

namespace zp {

// A text broken into the lines a cell of the given room shows (each line narrower than limit,
// strictly, as shortenToFit measures): at its hard line breaks ('\n'), and within a paragraph at
// its script's line-break opportunities (Unicode's line breaking, QTextBoundaryFinder::Line),
// each line taking as many words as fit; a word wider than the room alone is broken between
// characters (grapheme clusters), at least one a line. The spaces a line breaks after are not
// shown. With maxLines > 0 at most that many lines: where text is left over, the last line is
// the rest of the text from that line on shortened by shortenToFit's rule, ending in "...". An
// empty text has no lines; an empty paragraph is an empty line. Each line's width is given when
// it was measured on the way. Failures of the measurements pass through.
std::vector<FittedText> wrapToFit(const std::string& text, double limit, int maxLines, TextMeasure& measure,
                                  const TextFont& font);

} // namespace zp
