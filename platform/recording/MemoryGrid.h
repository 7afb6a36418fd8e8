/*
 * Declares a GridComponent whose state sits behind a pointer to Impl, so including code depends on
 * neither the storage nor its headers. Callers work through the overridden interface, addressing
 * columns by index or, in some calls, by key. Four extra setters let a test arrange the grid
 * first.
 */
#pragma once

#include <memory>

#include "platform/core/GridComponent.h"

namespace zp {

// A grid that lives in memory only, with the same contract as ZorvaneGrid (the same layout
// text, the same failures): for the report's tests, the benchmarks and the fuzzers.
class MemoryGrid final : public GridComponent {
public:
    MemoryGrid();
    // Defined where Impl is complete, since destroying impl_ deletes it; defaulting it here would
    // break including files.
    ~MemoryGrid() override;

    // Test set-up beyond the interface.
    void setColumnPosition(std::int32_t column, std::int32_t position); // any value, unchecked
    // The overrides read cell alignment, scroll bar and width but have no setters for them, hence
    // this and the next two.
    void setCellAlign(std::int32_t row, std::int32_t column, HorizontalAlign align);
    void setScrollBar(bool visible, std::int32_t width);
    void setWidthTwips(float twips);

    void beginUpdate() override;
    void endUpdate() override;
    void setSelectionMode(SelectionMode mode) override;
    void setGridLines(GridLines lines) override;
    void setColumnDragging(bool allowed) override;
    void setCellEditing(bool allowed) override;
    // Default arguments follow the static type of the call, so a call through GridComponent uses
    // that class's defaults, not these.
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
    float width() override;

private:
    struct Impl;
    // Sole owner of the state: the grid cannot be copied, and the declared destructor means it
    // gets no implicit move either.
    std::unique_ptr<Impl> impl_;
};

} // namespace zp
