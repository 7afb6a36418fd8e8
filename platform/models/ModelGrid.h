#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/GridComponent.h"

class QAbstractItemModel;
class QHeaderView;
class QObject;

namespace zp {

// A Qt table model as the report's grid, read-only. Columns are the model's columns (column 1 is
// section 0); with the QHeaderView that shows the model, its visual order gives the display
// positions, its hidden sections are invisible columns and its section sizes the widths in
// pixels; without one, every column is visible in model order, as wide as its header's size hint
// (or 100 pixels). Captions are headerData's display role, their alignment its text-alignment role
// (else the header's default alignment, else left); cell texts are the display role as text
// (numbers and dates as the model's display value gives them, an empty value as ""), each cell's
// alignment its text-alignment role (else left). Qt's leading/trailing alignments count as left
// and right.
//
// It never writes to the model: every setter fails with 383 "Property is read-only". It reads
// the model's top level only. With RowFetch::AllRows (the default) it first fetches what a lazy
// model (QSqlTableModel, for one) has not loaded yet, so that every row is printed.
//
// Make one for each report. Once the model or the header changes shape after construction (rows
// or columns inserted, removed or moved, a reset or a layout change, sections moved or counted
// anew) or is destroyed, every further read fails with 35610, naming the change; an index outside
// the model fails with 381. Neither crashes. Use on the model's thread only.
class ModelGrid final : public GridComponent {
public:
    enum class RowFetch { AllRows, LoadedRows };

    // The header must show this very model and be horizontal; otherwise 449.
    explicit ModelGrid(QAbstractItemModel& model, const QHeaderView* header = nullptr,
                       RowFetch fetch = RowFetch::AllRows);
    ~ModelGrid() override;
    ModelGrid(const ModelGrid&) = delete;
    ModelGrid& operator=(const ModelGrid&) = delete;

    static constexpr std::int32_t DefaultColumnWidth = 100; // pixels

    // GridComponent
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
    std::string columnKey(std::int32_t column) override; // the caption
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
    GridColumn& columnByKey(std::string_view key) override; // its setAlign fails with 383
    const GridScrollBar& verticalScrollBar() override;      // none: invisible, 0 pixels
    float width() override;                                 // the header's width, else the columns'

private:
    class ReadOnlyColumn;
    class NoScrollBar;

    QAbstractItemModel& model();
    int section(std::int32_t column); // checked, 0-based
    std::int32_t columnOfKey(std::string_view key);

    QPointer<QAbstractItemModel> model_;
    QPointer<const QHeaderView> header_;
    bool hasHeader_ = false;
    std::optional<std::string> change_; // what changed the shape, once it did
    std::unique_ptr<QObject> watch_;    // context of the change signals
    std::unique_ptr<ReadOnlyColumn> column_;
    std::unique_ptr<NoScrollBar> scrollBar_;
};

} // namespace zp
