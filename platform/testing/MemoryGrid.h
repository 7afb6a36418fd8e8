#pragma once

#include "platform/core/Failure.h"
#include "platform/core/GridComponent.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zp {

// A grid that lives in memory only, with the same contract as ZorvaneGrid (the same layout
// text, the same failures; one table, tests/support/GridContract, checks both): for the
// report's tests, the benchmarks and the fuzzers.
//
// Rows and columns count from 0, columns in the order added; they start visible, 100 pixels
// wide unless given, at display position = index, header and cells aligned left unless
// addColumn / columnByKey say otherwise. Keys are exact (no case folding; invalid UTF-8 repaired
// as ZorvaneGrid does); an unknown key fails with ColumnKeyNotFound, an index outside
// 0..count - 1 with IndexOutOfRange, an empty key with ArgumentNotOptional, a repeated key, a
// width outside 0..32767 or a negative row count with InvalidPropertyValue. Changing the row
// count keeps the cells of the rows that remain.
//
// Deliberate differences, so that tests reach what a grid might hand the report: a cell holds
// the value as put (a number stays a number, a null stays null and fails only when converted to
// text), and alignments are not limited to 0..2. Cells are stored sparsely, so a grid of
// millions of empty rows costs nothing.
//
// Failure injection and call observation count the interface's members only (not the set-up
// members below); a call that is made to fail throws before it has any effect.
class MemoryGrid final : public GridComponent {
public:
    MemoryGrid();
    ~MemoryGrid() override;

    // Test set-up beyond the interface.
    void setColumnPosition(std::int32_t column, std::int32_t position); // any value, unchecked
    void setCellAlign(std::int32_t row, std::int32_t column, HorizontalAlign align);
    void setCellStyle(std::int32_t row, std::int32_t column, const CellStyle& style); // default: plain
    void setScrollBar(bool visible, std::int32_t width); // default: not visible, 17 pixels
    void setWidthTwips(float twips);                     // default 0

    // Fails the n-th member call from now on (1-based), once.
    void failAt(std::size_t call, Failure failure);
    // Fails the occurrence-th call from now on of the named member ("cellValue"), once.
    void failOn(std::string member, Failure failure, std::size_t occurrence = 1);
    // The same with any exception, e.g. std::bad_alloc.
    void failOn(std::string member, std::exception_ptr exception, std::size_t occurrence = 1);
    void clearFailure();

    // Every member call since construction, failed ones too.
    std::size_t callCount() const;
    // With CallLog::On, each call is also recorded as "<member> <arguments>", e.g.
    // "cellValue 2,0" or "columnCount"; off by default so that big grids stay cheap.
    enum class CallLog { Off, On };
    void setCallLog(CallLog mode);
    const std::vector<std::string>& calls() const;
    void clearCalls();

    void beginUpdate() override;
    void endUpdate() override;
    void setSelectionMode(SelectionMode mode) override;
    void setGridLines(GridLines lines) override;
    void setColumnDragging(bool allowed) override;
    void setCellEditing(bool allowed) override;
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
    CellStyle cellStyle(std::int32_t row, std::int32_t column) override;
    std::string columnLayout() override;
    void setColumnLayout(std::string_view layout) override;
    GridColumn& columnByKey(std::string_view key) override;
    const GridScrollBar& verticalScrollBar() override;
    float width() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zp
