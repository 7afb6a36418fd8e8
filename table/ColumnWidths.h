#pragma once

#include "platform/core/TextMeasure.h"
#include "table/TableGrid.h"

#include <cstdint>
#include <vector>

namespace zp::table {

// Column widths in screen pixels for the given columns of the grid (from 0), measured in the report's fonts
// of that size in points on the printer (bold captions, regular cells) over the header and the first rows, as
// the grid gives them to the report (one line, with the decimals it fixes): the widest text plus a margin,
// bounded so that one long note cannot crowd the other columns off the page; margin and bounds grow with the
// font, so that widths at their own size fit the texts in any size.
std::vector<std::int32_t> measureColumnWidths(TableGrid& grid, const std::vector<std::int32_t>& columns,
                                              TextMeasure& printer, float points = TextFont{}.size,
                                              std::int32_t sampleRows = 200);

} // namespace zp::table
