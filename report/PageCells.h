#pragma once

#include "platform/core/CellMarks.h"
#include "platform/core/CellStyle.h"
#include "platform/core/CellValue.h"
#include "platform/core/GridSource.h"
#include "platform/core/HorizontalAlign.h"
#include "platform/core/VerticalAlign.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zp {

// The cells of one page (its rows, in its column page's columns), read from the grid on the grid's own thread
// so that the page can be painted on another (PagePainter::paint(page, cells)), with the page's bands and,
// where the rows have heights of their own (RowPages::ownHeights), its rows' heights: a painter of the page
// needs nothing of the plan's rows. Each printed cell is read as the painter reads it when it paints from
// the grid, in the same order: its style (when the plan prints the grid's styles), its value, its marks,
// its alignment. Failures of the grid pass through.
// Every column of a plan, as one column page.
inline ColumnPage allColumns(const PagePlan& plan) {
    return ColumnPage{0, 0, static_cast<std::int32_t>(plan.columns.size())};
}

class PageCells final {
public:
    struct Cell {
        CellStyle style;
        CellValue value;
        HorizontalAlign align = align::Left;
        VerticalAlign vertical = VerticalAlign::Top; // read only where the plan wraps
        CellMarks marks;
    };

    PageCells() = default;
    PageCells(const PagePlan& plan, GridSource& grid, std::int32_t page);
    // What a block of rows is read for: painting (all of the above), or only measuring their
    // heights (style, value and marks: a cell's alignments are left as the default, not read).
    enum class Purpose { Painting, Heights };
    // The cells of rows firstRow.. (rowCount of them) in every column of the plan (allColumns),
    // for no page (page() is 0).
    PageCells(const PagePlan& plan, GridSource& grid, std::int32_t firstRow, std::int32_t rowCount,
              Purpose purpose = Purpose::Painting);

    // The page of the given bands from rows read before in every column (allColumns): kept(row,
    // column) the cell of a row (the grid's numbering) in the plan's column; the rows' heights
    // from pages. Each cell copied, or moved out where no later page prints it (Taking::Move).
    enum class Taking { Copy, Move };
    using KeptCell = std::function<Cell&(std::int32_t row, std::size_t column)>;
    PageCells(const PagePlan& plan, const PageBands& bands, const RowPages& pages, const KeptCell& kept,
              Taking taking);
    // The cells read, row by row, the page's columns from the left; none left here.
    std::vector<Cell> release() && { return std::move(cells_); }

    std::int32_t page() const { return bands_.number; }
    const PageBands& bands() const { return bands_; }
    // The height of the page's row (the grid's numbering) as the plan summed it, over every
    // column; IndexOutOfRange where the rows have no heights of their own (a wrapped plan's
    // rows are summed before its pages are painted).
    std::int32_t height(std::int32_t row) const;
    // The cell of the page's row (the grid's numbering) in the page's column at columnIndex (from
    // the left of the page, as ColumnPage::column counts).
    const Cell& at(std::int32_t row, std::size_t columnIndex) const {
        return cells_[std::size_t(row - firstRow_) * columns_ + columnIndex];
    }

private:
    void read(const PagePlan& plan, GridSource& grid, std::int32_t rowCount, const ColumnPage& printed,
              Purpose purpose);

    PageBands bands_;
    std::int32_t firstRow_ = 0;
    std::vector<std::uint16_t> heights_;
    std::size_t columns_ = 0;
    std::vector<Cell> cells_;
};

} // namespace zp
