#pragma once

#include "platform/core/GridComponent.h"

#include <QTableView>
#include <memory>
#include <vector>

class QScrollBar;

namespace zp {

// The grid on screen: a table view over a model of our own that holds every cell as text, so
// that bulk loads of many rows stay cheap. No row-number column; a frame of 2 pixels on each
// side, so the columns fill the control's width less 4 pixels (less a shown vertical scroll bar).
//
// Rows and columns count from 0, as the model's and the header's do. Each column has a key and a
// header text (invalid UTF-8 in either is repaired on entry), a width in pixels (kept by the
// grid, so a hidden column keeps it), a visible flag, and a display position (the header's
// visual index) that follows the header's visual order when the user drags a header. Of its two
// alignments, addColumn's `align` governs the header text and the GridColumn's `align` the
// cells. Alignments are 0..2 and widths 0..32767 (what a layout text can carry back); other
// values fail with InvalidPropertyValue. Keys address columns exactly: an empty key fails with
// ArgumentNotOptional, one already in the grid with InvalidPropertyValue.
//
// Load-time settings, with their defaults:
// - setSelectionMode: what one click selects, a cell, a whole row or a whole column (Cell).
// - setGridLines: the rules drawn between cells: none, only between rows, or between rows and
//   columns (Both).
// - setColumnDragging: whether the user may reorder columns by dragging their headers (false).
// - setCellEditing: whether the user may edit cells (double click, F2 or typing); an edit is
//   stored as text (false).
class ZorvaneGrid final : public QTableView, public GridComponent {
    Q_OBJECT

public:
    explicit ZorvaneGrid(QWidget* parent = nullptr);
    ~ZorvaneGrid() override;

    // The Qt scroll bar itself; GridComponent's verticalScrollBar() hides QAbstractScrollArea's.
    QScrollBar* qtVerticalScrollBar() const;

    void beginUpdate() override;
    void endUpdate() override;
    void setSelectionMode(zp::SelectionMode mode) override;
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
    // The caption as the header shows it: shortened with "..." (as cells are) when its section
    // is too narrow for it.
    QString shownCaption(std::int32_t column) const;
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

    static constexpr std::int16_t DefaultColumnWidth = 100;

protected:
    void changeEvent(QEvent* event) override;

private:
    class Model;
    class LineDelegate;
    class ColumnSettings;
    class ScrollBarReport;

    std::size_t checkedColumn(std::int32_t column) const;
    std::size_t checkedRow(std::int32_t row) const;
    std::size_t columnOfKey(std::string_view key) const;
    void setCellAlignOf(std::size_t column, HorizontalAlign value);
    void applyWidth(std::size_t column);
    void applyVisible(std::size_t column);
    bool needsVerticalScrollBar() const;
    void fitRowHeightToFont();
    int verticalScrollBarWidth() const;

    Model* model_;
    LineDelegate* delegate_;
    std::vector<std::unique_ptr<ColumnSettings>> columnSettings_;
    std::unique_ptr<ScrollBarReport> scrollBarReport_;
    int updateDepth_ = 0;
    bool applyingHeader_ = false; // our own header changes, not the user's
    QMetaObject::Connection userResize_;
};

} // namespace zp
