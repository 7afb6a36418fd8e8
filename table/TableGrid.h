#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GridComponent.h"
#include "table/TableSource.h"

namespace zp::table {

// A read-only grid over a table, for the report engine. Columns start visible in the table's
// order, 100 pixels wide, cells (and their header) aligned left; the column settings can be changed, the data
// cannot (addColumn, setRowCount and setCellValue fail with 380). Keys are the headers, made
// unique with " (2)", " (3)"... where headers repeat. A cell's line breaks read as one blank each (a
// report cell is one line). Indexes outside 1..count fail with 381,
// unknown keys with 35601.
class TableGrid final : public GridComponent {
public:
    explicit TableGrid(TableSource& source);
    ~TableGrid() override;

    // Shows exactly these columns (indexes from 1), in this order; the others are hidden.
    void showColumns(const std::vector<std::int32_t>& columns);
    void setCellAlign(std::int32_t column, HorizontalAlign align);
    // Numeric columns print with exactly this many decimals (rounded, in the column's
    // convention); negative, as written (the default).
    void setDecimals(std::int32_t decimals);
    // Called with each row number the first time a cell of it is read.
    void onRowRead(std::function<void(std::int32_t)> observer);

    void beginUpdate() override {}
    void endUpdate() override {}
    void setSelectionMode(SelectionMode) override {}
    void setGridLines(GridLines) override {}
    void setColumnDragging(bool) override {}
    void setCellEditing(bool) override {}
    void addColumn(std::string_view key, std::string_view header, std::optional<std::int16_t> width = {},
                   std::optional<HorizontalAlign> align = {}) override;
    std::int32_t columnCount() override;
    std::int32_t rowCount() override;
    void setRowCount(std::int32_t rows) override;
    std::string columnKey(std::int32_t column) override;
    std::string columnHeader(std::int32_t column) override;
    bool columnVisible(std::int32_t column) override;
    bool columnVisible(std::string_view key) override;
    void setColumnVisible(std::int32_t column, bool visible) override;
    void setColumnVisible(std::string_view key, bool visible) override;
    std::int32_t columnPosition(std::int32_t column) override;
    std::int32_t columnWidth(std::int32_t column) override;
    void setColumnWidth(std::int32_t column, std::int32_t width) override;
    HorizontalAlign columnHeaderAlign(std::int32_t column) override;
    CellValue cellValue(std::int32_t row, std::int32_t column) override;
    void setCellValue(std::int32_t row, std::int32_t column, const CellValue& value) override;
    HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) override;
    std::string columnLayout() override;
    void setColumnLayout(std::string_view layout) override;
    GridColumn& columnByKey(std::string_view key) override;
    const GridScrollBar& verticalScrollBar() override;
    float width() override { return 0.0f; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zp::table
