#include "report/PageCells.h"

#include "platform/core/ErrorNumbers.h"

namespace zp {

PageCells::PageCells(const PagePlan& plan, GridSource& grid, std::int32_t page)
    : bands_(plan.page(page)) {
    const ColumnPage& printed = plan.columnsOf(bands_);
    columns_ = std::size_t(printed.size());
    firstRow_ = bands_.firstRow;
    if (plan.rows.ownHeights()) {
        heights_.reserve(std::size_t(bands_.rowCount));
        for (std::int32_t i = 0; i < bands_.rowCount; ++i)
            heights_.push_back(static_cast<std::uint16_t>(plan.rows.height(firstRow_ + i)));
    }
    read(plan, grid, bands_.rowCount, printed, Purpose::Painting);
}

PageCells::PageCells(const PagePlan& plan, GridSource& grid, std::int32_t firstRow, std::int32_t rowCount,
                     Purpose purpose)
    : firstRow_(firstRow)
    , columns_(plan.columns.size()) {
    read(plan, grid, rowCount, allColumns(plan), purpose);
}

PageCells::PageCells(const PagePlan& plan, const PageBands& bands, const RowPages& pages,
                     const KeptCell& kept, Taking taking)
    : bands_(bands)
    , firstRow_(bands.firstRow) {
    const ColumnPage& printed = plan.columnsOf(bands_);
    columns_ = std::size_t(printed.size());
    cells_.reserve(std::size_t(bands_.rowCount) * columns_);
    heights_.reserve(std::size_t(bands_.rowCount));
    for (std::int32_t i = 0; i < bands_.rowCount; ++i) {
        const std::int32_t row = firstRow_ + i;
        heights_.push_back(static_cast<std::uint16_t>(pages.height(row)));
        for (std::int32_t k = 0; k < printed.size(); ++k) {
            Cell& cell = kept(row, printed.column(k));
            cells_.push_back(taking == Taking::Move ? std::move(cell) : cell);
        }
    }
}

std::int32_t PageCells::height(std::int32_t row) const {
    const std::int64_t at = static_cast<std::int64_t>(row) - firstRow_;
    if (at < 0 || at >= static_cast<std::int64_t>(heights_.size()))
        throw failures::indexOutOfRange("row", row, static_cast<std::int32_t>(heights_.size()));
    return heights_[std::size_t(at)];
}

void PageCells::read(const PagePlan& plan, GridSource& grid, std::int32_t rowCount, const ColumnPage& printed,
                     Purpose purpose) {
    const bool styled = plan.cellStyles == ReportOptions::CellStyles::Model;
    cells_.reserve(std::size_t(rowCount) * columns_);
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::int32_t row = firstRow_ + i;
        for (std::int32_t k = 0; k < printed.size(); ++k) {
            const PlannedColumn& c = plan.columns[printed.column(k)];
            Cell cell;
            if (styled)
                cell.style = grid.cellStyle(row, c.source);
            cell.value = grid.cellValue(row, c.source);
            cell.marks = grid.cellMarks(row, c.source); // they narrow the text's room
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
