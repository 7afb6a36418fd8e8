#pragma once

#include "platform/core/GridComponent.h"
#include "platform/core/GridSource.h"

#include <cstdint>
#include <string>

namespace zp {

// An editable grid (counting from 1) read as a grid source (counting from 0). Borrows the grid.
class GridComponentSource final : public GridSource {
public:
    explicit GridComponentSource(GridComponent& grid)
        : grid_(grid) {}

    std::int32_t columnCount() override { return grid_.columnCount(); }
    std::int32_t rowCount() override { return grid_.rowCount(); }
    std::string columnHeader(std::int32_t column) override { return grid_.columnHeader(column + 1); }
    bool columnVisible(std::int32_t column) override { return grid_.columnVisible(column + 1); }
    std::int32_t columnPosition(std::int32_t column) override {
        const std::int32_t position = grid_.columnPosition(column + 1);
        return position == INT32_MIN ? position : position - 1; // out of range stays out of range
    }
    std::int32_t columnWidth(std::int32_t column) override { return grid_.columnWidth(column + 1); }
    HorizontalAlign columnHeaderAlign(std::int32_t column) override {
        return grid_.columnHeaderAlign(column + 1);
    }
    CellValue cellValue(std::int32_t row, std::int32_t column) override {
        return grid_.cellValue(row + 1, column + 1);
    }
    HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) override {
        return grid_.cellAlign(row + 1, column + 1);
    }
    CellStyle cellStyle(std::int32_t row, std::int32_t column) override {
        return grid_.cellStyle(row + 1, column + 1);
    }

private:
    GridComponent& grid_;
};

} // namespace zp
