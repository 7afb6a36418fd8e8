#pragma once

#include "platform/core/CellMarks.h"
#include "platform/core/CellStyle.h"
#include "platform/core/CellValue.h"
#include "platform/core/GridSource.h"
#include "platform/core/HorizontalAlign.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <vector>

namespace zp {

// The cells of one page (its rows, in its column page's columns), read from the grid on the grid's own thread
// so that the page can be painted on another (PagePainter::paint(page, cells)). Each printed cell is read as
// the painter reads it when it paints from the grid, in the same order: its style (when the plan prints the
// grid's styles), its value, its marks, its alignment. Failures of the grid pass through.
class PageCells final {
public:
    struct Cell {
        CellStyle style;
        CellValue value;
        HorizontalAlign align = align::Left;
        CellMarks marks;
    };

    PageCells() = default;
    PageCells(const PagePlan& plan, GridSource& grid, std::int32_t page);

    std::int32_t page() const { return page_; }
    // The cell of the page's row (the grid's numbering) in the page's column at columnIndex (from
    // the left of the page, as ColumnPage::column counts).
    const Cell& at(std::int32_t row, std::size_t columnIndex) const {
        return cells_[std::size_t(row - firstRow_) * columns_ + columnIndex];
    }

private:
    std::int32_t page_ = 0;
    std::int32_t firstRow_ = 0;
    std::size_t columns_ = 0;
    std::vector<Cell> cells_;
};

} // namespace zp
