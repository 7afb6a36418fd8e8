#pragma once

#include "platform/core/GridComponent.h"
#include "platform/core/GridSource.h"

#include <cstdint>
#include <string>

namespace zp {

// An editable grid read as a grid source: both count rows and columns from 0, so every member
// passes straight through. Borrows the grid.
class GridComponentSource final : public GridSource {
public:
    explicit GridComponentSource(GridComponent& grid)
        : grid_(grid) {}

    std::int32_t columnCount() override { return grid_.columnCount(); }
    std::int32_t rowCount() override { return grid_.rowCount(); }
    std::string columnHeader(std::int32_t column) override { return grid_.columnHeader(column); }
    bool columnVisible(std::int32_t column) override { return grid_.columnVisible(column); }
    std::int32_t columnPosition(std::int32_t column) override { return grid_.columnPosition(column); }
    std::int32_t columnWidth(std::int32_t column) override { return grid_.columnWidth(column); }
    HorizontalAlign columnHeaderAlign(std::int32_t column) override {
        return grid_.columnHeaderAlign(column);
    }
    CellValue cellValue(std::int32_t row, std::int32_t column) override {
        return grid_.cellValue(row, column);
    }
    HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) override {
        return grid_.cellAlign(row, column);
    }
    CellStyle cellStyle(std::int32_t row, std::int32_t column) override {
        return grid_.cellStyle(row, column);
    }

private:
    // Not owned; the grid must outlive this object.
    GridComponent& grid_;
};

} // namespace zp
