#include "report/PageCells.h"

namespace zp {

PageCells::PageCells(const PagePlan& plan, GridSource& grid, std::int32_t page)
    : page_(page)
    , columns_(plan.columns.size()) {
    const PageBands bands = plan.page(page);
    firstRow_ = bands.firstRow;
    read(plan, grid, bands.rowCount, Purpose::Painting);
}

PageCells::PageCells(const PagePlan& plan, GridSource& grid, std::int32_t firstRow, std::int32_t rowCount,
                     Purpose purpose)
    : firstRow_(firstRow)
    , columns_(plan.columns.size()) {
    read(plan, grid, rowCount, purpose);
}

void PageCells::read(const PagePlan& plan, GridSource& grid, std::int32_t rowCount, Purpose purpose) {
    const bool styled = plan.cellStyles == ReportOptions::CellStyles::Model;
    cells_.reserve(std::size_t(rowCount) * columns_);
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::int32_t row = firstRow_ + i;
        for (const PlannedColumn& c : plan.columns) {
            Cell cell;
            if (styled)
                cell.style = grid.cellStyle(row, c.source);
            cell.value = grid.cellValue(row, c.source);
            if (purpose == Purpose::Heights) {
                cells_.push_back(std::move(cell));
                continue;
            }
            cell.align = grid.cellAlign(row, c.source);
            if (plan.wraps())
                cell.vertical = grid.cellVerticalAlign(row, c.source);
            cells_.push_back(std::move(cell));
        }
    }
}

} // namespace zp
