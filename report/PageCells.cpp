#include "report/PageCells.h"

namespace zp {

PageCells::PageCells(const PagePlan& plan, GridSource& grid, std::int32_t page)
    : page_(page) {
    const PageBands bands = plan.page(page);
    const ColumnPage& printed = plan.columnsOf(bands);
    columns_ = std::size_t(printed.size());
    firstRow_ = bands.firstRow;
    const bool styled = plan.cellStyles == ReportOptions::CellStyles::Model;
    cells_.reserve(std::size_t(bands.rowCount) * columns_);
    for (std::int32_t i = 0; i < bands.rowCount; ++i) {
        const std::int32_t row = bands.firstRow + i;
        for (std::int32_t k = 0; k < printed.size(); ++k) {
            const PlannedColumn& c = plan.columns[printed.column(k)];
            Cell cell;
            if (styled)
                cell.style = grid.cellStyle(row, c.source);
            cell.value = grid.cellValue(row, c.source);
            cell.marks = grid.cellMarks(row, c.source);
            cell.align = grid.cellAlign(row, c.source);
            cells_.push_back(std::move(cell));
        }
    }
}

} // namespace zp
