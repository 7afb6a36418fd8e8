#pragma once

#include "platform/core/CellStyle.h"
#include "platform/core/GridSource.h"
#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"
#include "report/CellFitting.h"
#include "report/PageCells.h"
#include "report/PagePlan.h"
#include "report/TextFitting.h"

#include <cstdint>
#include <vector>

namespace zp {

// The font a cell's text is measured and drawn in: the row font with the cell's style (when the
// plan prints styles, PageCells read them).
TextFont cellFont(const PagePlan& plan, const CellStyle& style);

// One cell of a wrapped row: its lines, the font they are drawn in, and how its text was fitted.
// A number is never broken: it is one line, fitted as a shortened report fits it (fitCell:
// whole, smaller, or "#" marks), so that no number is cut into pieces that read as others.
struct WrappedCell {
    std::vector<FittedText> lines;
    TextFont font;
    CellFit fit = CellFit::Text;
};

// One row of a wrapped report (PagePlan::wraps) in the given columns (those cells holds), its
// cells' texts broken into lines (wrapToFit, in each cell's room after its marks less one inset,
// at most maxLines each when > 0; numbers as WrappedCell says), and the row's height
// (PagePlan::wrappedHeight of its tallest cell's lines). Failures of the measuring pass through.
struct WrappedRow {
    std::vector<WrappedCell> cells; // in the columns' order
    std::int32_t lines = 0;
    std::int32_t height = 0;
};

WrappedRow wrapRow(const PagePlan& plan, const ColumnPage& columns, const PageCells& cells, std::int32_t row,
                   int maxLines, TextMeasure& measure);

// The row as it is shown with its band's top at top, height its height over every column (as
// the plan summed it): whole, at that height, where its band ends before
// the rows' bottom on the page (RowRoom::bottom); otherwise (a row taller than the room left,
// which the page takes as its first) cut to the lines that fit there, one at least, the last
// shown line of a cut cell ending in "...", its band as tall as those lines. The band is the same
// on every page across: it depends on the row's height and top alone, never on the columns shown.
WrappedRow shownRow(const PagePlan& plan, const ColumnPage& columns, const PageCells& cells, std::int32_t row,
                    std::int32_t top, std::int32_t height, TextMeasure& measure);

// The heights of rows firstRow.. of cells (rowCount of them, read in every column: allColumns),
// as wrapRow measures them.
std::vector<std::int32_t> wrappedHeights(const PagePlan& plan, const PageCells& cells, std::int32_t firstRow,
                                         std::int32_t rowCount, TextMeasure& measure);

// Rows of a wrapped report read from the grid and measured together: enough that a thread's
// share outweighs handing it over, few enough that a block's cells stay small and its pages
// are known soon after it is read (1,000,000 sample rows printed in 1.91 s in blocks of 64, in
// 2.13 s in blocks of 256).
inline constexpr std::int32_t WrappedRowsPerBlock = 64;

// The pages of a wrapped plan's rows: every row's cells read from the grid a block at a time,
// measured, and its height summed into pages (RowPaging, in the plan's room). Failures of the
// grid and the measuring pass through.
RowPages wrappedRowPages(const PagePlan& plan, GridSource& grid, TextMeasure& measure);

} // namespace zp
