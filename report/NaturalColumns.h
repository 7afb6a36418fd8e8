#pragma once

#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"
#include "report/ColumnPages.h"
#include "report/ReportLayout.h"

#include <ZorvanePrint/ReportOptions.h>
#include <vector>

namespace zp {

// The columns of a report that keeps their own widths (ReportOptions::Width::Natural or
// FitPages): the row font's size, each column's width in twips and the column pages.
struct NaturalColumns {
    float fontSize = 0; // points, of the rows and captions
    std::vector<double> widths;
    std::vector<ColumnPage> pages;
};

namespace layout {

// What it promises, for columns whose pixels are pixelTwips twips wide, captions in header and
// cells in row (their sizes the report's), on pages `room` twips wide, `insets` twips of a cell
// not for its text:
// - Natural: the fonts' size as given; each column its pixels in whole twips, but never narrower
//   than its caption or one "W" of the row font, whichever is wider, plus the insets; then split
//   into column pages as splitColumns says (the first repeatColumns columns repeated).
// - FitPages: every font and width scaled by the one factor, at most 1, that makes the table at
//   most pagesWide column pages wide, but never below a 6-point row font (a font smaller than
//   that already is not scaled): then as many column pages as that font's widths take. Scaled
//   widths are estimated from measurements in the fonts as given, and measured again at the
//   scale found, which shrinks further (2 % at a time) while the measured table is still wider.
// - A negative repeatColumns, and with FitPages a pagesWide below 1, fail with
//   InvalidPropertyValue; failures of the measuring pass through.
NaturalColumns naturalColumns(const std::vector<ReportColumn>& columns, double pixelTwips,
                              const TextFont& header, const TextFont& row, const ReportOptions& options,
                              double room, double insets, TextMeasure& measure);

} // namespace layout

} // namespace zp
