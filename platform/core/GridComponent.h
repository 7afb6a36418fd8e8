#pragma once

#include "platform/core/CellStyle.h"
#include "platform/core/CellValue.h"
#include "platform/core/GridColumn.h"
#include "platform/core/GridScrollBar.h"
#include "platform/core/HorizontalAlign.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

// Selection granularity, the first load-time setting.
enum class SelectionMode : std::int32_t { Cell = 0, Row = 1, Column = 2 };
// Rules drawn between cells, the second load-time setting.
enum class GridLines : std::int32_t { None = 0, Horizontal = 1, Both = 2 };

// What the application requires of a grid. Rows and columns count from 0, as GridSource's do,
// columns in the order added. Every member may fail with a zp::Failure (an index out of range,
// an unknown key).
class GridComponent {
public:
    virtual ~GridComponent() = default;

    // Paired around bulk changes, nestable: the grid redraws once when the outermost ends.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;

    // Load-time settings.
    virtual void setSelectionMode(SelectionMode mode) = 0;
    virtual void setGridLines(GridLines lines) = 0;
    virtual void setColumnDragging(bool allowed) = 0;
    virtual void setCellEditing(bool allowed) = 0;

    // Appends column columnCount(). Width in pixels (a default when absent); align governs
    // the header text (left when absent).
    virtual void addColumn(std::string_view key, std::string_view header,
                           std::optional<std::int16_t> width = {},
                           std::optional<HorizontalAlign> align = {}) = 0;

    virtual std::int32_t columnCount() = 0;
    virtual std::int32_t rowCount() = 0;
    virtual void setRowCount(std::int32_t rows) = 0; // that many empty rows

    virtual std::string columnKey(std::int32_t column) = 0;
    virtual std::string columnHeader(std::int32_t column) = 0;

    virtual bool columnVisible(std::int32_t column) = 0;
    virtual bool columnVisible(std::string_view key) = 0; // exact key
    virtual void setColumnVisible(std::int32_t column, bool visible) = 0;
    virtual void setColumnVisible(std::string_view key, bool visible) = 0;

    virtual std::int32_t columnPosition(std::int32_t column) = 0; // display position from 0
    virtual std::int32_t columnWidth(std::int32_t column) = 0;    // pixels
    virtual void setColumnWidth(std::int32_t column, std::int32_t width) = 0;
    virtual HorizontalAlign columnHeaderAlign(std::int32_t column) = 0;

    virtual CellValue cellValue(std::int32_t row, std::int32_t column) = 0;
    virtual void setCellValue(std::int32_t row, std::int32_t column, const CellValue& value) = 0;
    virtual HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) = 0;
    // The cell's font and colours where the grid has its own; a plain cell where it has none.
    virtual CellStyle cellStyle(std::int32_t /*row*/, std::int32_t /*column*/) { return {}; }

    // A versioned text with each column's key, width, visibility and display position. Putting
    // back a text read earlier restores that layout; a malformed one fails and changes nothing;
    // the empty text changes nothing.
    virtual std::string columnLayout() = 0;
    virtual void setColumnLayout(std::string_view layout) = 0;

    virtual GridColumn& columnByKey(std::string_view key) = 0;
    virtual const GridScrollBar& verticalScrollBar() = 0;

    // The control's width on its window, twips.
    virtual float width() = 0;
};

} // namespace zp
