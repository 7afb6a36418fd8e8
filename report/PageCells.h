#pragma once

#include "platform/core/CellStyle.h"
#include "platform/core/CellValue.h"
#include "platform/core/GridSource.h"
#include "platform/core/HorizontalAlign.h"
#include "platform/core/VerticalAlign.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <vector>

namespace zp {

// The cells of one page's rows, read from the grid on the grid's own thread so that the page can
// be painted on another (PagePainter::paint(page, cells)). Each printed cell is read as the
// painter reads it when it paints from the grid, in the same order: its style (when the plan
// prints the grid's styles), its value, its alignment. Failures of the grid pass through.
class PageCells final {
public:
    struct Cell {
        CellStyle style;
        CellValue value;
        HorizontalAlign align = align::Left;
        VerticalAlign vertical = VerticalAlign::Top; // read only where the plan wraps
    };

    PageCells() = default;
    PageCells(const PagePlan& plan, GridSource& grid, std::int32_t page);
    // What a block of rows is read for: painting (all of the above), or only measuring their
    // heights (style and value: a cell's alignment is left as the default, not read).
    enum class Purpose { Painting, Heights };
    // The cells of rows firstRow.. (rowCount of them), for no page (page() is 0).
    PageCells(const PagePlan& plan, GridSource& grid, std::int32_t firstRow, std::int32_t rowCount,
              Purpose purpose = Purpose::Painting);

    std::int32_t page() const { return page_; }
    // The cell of the page's row (the grid's numbering) in the plan's column at columnIndex.
    const Cell& at(std::int32_t row, std::size_t columnIndex) const {
        return cells_[std::size_t(row - firstRow_) * columns_ + columnIndex];
    }

private:
    void read(const PagePlan& plan, GridSource& grid, std::int32_t rowCount, Purpose purpose);

    std::int32_t page_ = 0;
    std::int32_t firstRow_ = 0;
    std::size_t columns_ = 0;
    std::vector<Cell> cells_;
};

} // namespace zp
