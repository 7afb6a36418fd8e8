#pragma once

#include "platform/core/GridSource.h"
#include "table/TableSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zp::table {

// A table as the report reads it. Rows and columns count from 0, as the table's do. Columns start
// visible in the table's order, 100 pixels wide, cells (and their header) aligned left, until the
// setters below lay them out; the data never change. A cell's or a caption's line breaks read as
// one blank each (a report cell is one line). The cells of a numeric column (TableSource::numeric)
// are numbers in their text form (CellValue::takeNumberText), which the report never cuts; its
// empty cells, and every other column's, are texts. Indexes outside the grid fail with
// IndexOutOfRange.
class TableGrid final : public GridSource {
public:
    explicit TableGrid(TableSource& source);
    ~TableGrid() override;

    // Shows exactly these columns, in this order; the others are hidden, placed after them.
    void showColumns(const std::vector<std::int32_t>& columns);
    // Pixels from 0 to 32767; any other width fails with InvalidPropertyValue.
    void setColumnWidth(std::int32_t column, std::int32_t width);
    // The column's cells and its header.
    void setCellAlign(std::int32_t column, HorizontalAlign align);
    // Numeric columns print with exactly this many decimals (rounded, in the column's
    // convention); negative, as written (the default).
    void setDecimals(std::int32_t decimals);
    // Called with each row (from 0) the first time a cell of it is read.
    void onRowRead(std::function<void(std::int32_t)> observer);

    // GridSource
    std::int32_t columnCount() override;
    std::int32_t rowCount() override;
    std::string columnHeader(std::int32_t column) override;
    bool columnVisible(std::int32_t column) override;
    std::int32_t columnPosition(std::int32_t column) override;
    std::int32_t columnWidth(std::int32_t column) override;
    HorizontalAlign columnHeaderAlign(std::int32_t column) override;
    CellValue cellValue(std::int32_t row, std::int32_t column) override;
    HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zp::table
