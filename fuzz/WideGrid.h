#pragma once

#include "platform/core/GridComponent.h"
#include "platform/testing/MemoryGrid.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zp::fuzzing {

// An in-memory grid that reports any column width it is told to, so that the report sees widths
// no real grid would hold (beyond 16 bits, up to the 32-bit limit). Everything else is the
// MemoryGrid's.
class WideGrid final : public GridComponent {
public:
    // The reference is to the grid held here and ends with this object. A width set through it
    // does not clear an override, which columnWidth goes on returning.
    MemoryGrid& memory() { return grid_; }
    // Takes the column and width unchecked; a second call for the same column replaces the first.
    void overrideWidth(std::int32_t column, std::int32_t width) { widths_[column] = width; }

    void beginUpdate() override { grid_.beginUpdate(); }
    void endUpdate() override { grid_.endUpdate(); }
    void setSelectionMode(SelectionMode mode) override { grid_.setSelectionMode(mode); }
    void setGridLines(GridLines lines) override { grid_.setGridLines(lines); }
    void setColumnDragging(bool allowed) override { grid_.setColumnDragging(allowed); }
    void setCellEditing(bool allowed) override { grid_.setCellEditing(allowed); }
    void addColumn(std::string_view key, std::string_view header, std::optional<std::int16_t> width = {},
                   std::optional<HorizontalAlign> align = {}) override {
        grid_.addColumn(key, header, width, align);
    }
    std::int32_t columnCount() override { return grid_.columnCount(); }
    std::int32_t rowCount() override { return grid_.rowCount(); }
    void setRowCount(std::int32_t rows) override { grid_.setRowCount(rows); }
    std::string columnKey(std::int32_t column) override { return grid_.columnKey(column); }
    std::string columnHeader(std::int32_t column) override { return grid_.columnHeader(column); }
    bool columnVisible(std::int32_t column) override { return grid_.columnVisible(column); }
    bool columnVisible(std::string_view key) override { return grid_.columnVisible(key); }
    void setColumnVisible(std::int32_t column, bool visible) override {
        grid_.setColumnVisible(column, visible);
    }
    void setColumnVisible(std::string_view key, bool visible) override {
        grid_.setColumnVisible(key, visible);
    }
    std::int32_t columnPosition(std::int32_t column) override { return grid_.columnPosition(column); }
    std::int32_t columnWidth(std::int32_t column) override {
        const std::int32_t width = grid_.columnWidth(column); // checks the index
        const auto it = widths_.find(column);
        return it == widths_.end() ? width : it->second;
    }
    void setColumnWidth(std::int32_t column, std::int32_t width) override {
        grid_.setColumnWidth(column, width);
        widths_.erase(column);
    }
    HorizontalAlign columnHeaderAlign(std::int32_t column) override {
        return grid_.columnHeaderAlign(column);
    }
    CellValue cellValue(std::int32_t row, std::int32_t column) override {
        return grid_.cellValue(row, column);
    }
    void setCellValue(std::int32_t row, std::int32_t column, const CellValue& value) override {
        grid_.setCellValue(row, column, value);
    }
    HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) override {
        return grid_.cellAlign(row, column);
    }
    std::string columnLayout() override { return grid_.columnLayout(); }
    void setColumnLayout(std::string_view layout) override { grid_.setColumnLayout(layout); }
    GridColumn& columnByKey(std::string_view key) override { return grid_.columnByKey(key); }
    const GridScrollBar& verticalScrollBar() override { return grid_.verticalScrollBar(); }
    float width() override { return grid_.width(); }

private:
    MemoryGrid grid_;
    std::map<std::int32_t, std::int32_t> widths_;
};

} // namespace zp::fuzzing
