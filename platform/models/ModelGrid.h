#pragma once

#include <QLocale>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GridComponent.h"

class QAbstractItemModel;
class QHeaderView;
class QModelIndex;
class QObject;
class QStyledItemDelegate;
class QTableView;

namespace zp {

// A Qt table model as the report's grid, read-only. Columns are the model's columns (column 1 is
// section 0); with the QHeaderView that shows the model, its visual order gives the display
// positions, its hidden sections are invisible columns and its section sizes the widths in
// pixels; without one, every column is visible in model order, as wide as its header's size hint
// (or 100 pixels). Captions are headerData's display role, their alignment its text-alignment role
// (else the header's default alignment, else left); each cell's alignment is its text-alignment
// role (else left). Qt's leading/trailing alignments count as left and right.
//
// Cell texts are what a table view shows: the display role as the view's delegate turns it into
// text (QStyledItemDelegate::displayText, an override of it included) in the locale the view
// gives its items, which is the view's locale without group separators, as Qt's views have it
// (1428.43, a double to six significant digits, a date in the locale's short form). A delegate
// that is no QStyledItemDelegate, and a model printed without its view, get the standard
// delegate's text in that form of the view's (else the default) locale. An empty or null value
// is "". Line breaks stay line breaks. cellStyle() gives the font role's bold, italic and
// underline and the foreground and background roles' colours (a brush's colour, unless it is
// no brush, a gradient or a texture), as a view's standard delegate reads them.
//
// Over a QTableView, the rows are the ones it shows, in its vertical header's order: rows it
// hides are left out; with Rows::Selected only those of them that hold a selected cell. They are
// taken when the grid is made; without a view every top-level row is printed in model order.
//
// It never writes to the model: every setter fails with 383 "Property is read-only". It reads
// the model's top level only. With RowFetch::AllRows (the default) it first fetches what a lazy
// model (QSqlTableModel, for one) has not loaded yet, so that every row is printed.
//
// Make one for each report. Once the model or the header changes shape after construction (rows
// or columns inserted, removed or moved, a reset or a layout change, sections moved or counted
// anew) or it, its header or its view is destroyed, every further read fails with 35610, naming
// the change; an index outside the grid fails with 381. Neither crashes. Use on the model's
// thread only.
class ModelGrid final : public GridComponent {
public:
    enum class RowFetch { AllRows, LoadedRows };
    enum class Rows { Shown, Selected };

    // The header must show this very model and be horizontal; otherwise 449.
    explicit ModelGrid(QAbstractItemModel& model, const QHeaderView* header = nullptr,
                       RowFetch fetch = RowFetch::AllRows);
    // The view's model as the view shows it; a view without a model fails with 449.
    explicit ModelGrid(const QTableView& view, Rows rows = Rows::Shown, RowFetch fetch = RowFetch::AllRows);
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
    CellStyle cellStyle(std::int32_t row, std::int32_t column) override;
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
    QModelIndex cell(std::int32_t row, std::int32_t column); // checked
    // What the report reads of one cell (text, alignment, font, colours), asked of the model in
    // one call and kept for the next reads of the same cell.
    struct CellRoles;
    const CellRoles& roles(std::int32_t row, std::int32_t column);
    std::int32_t columnOfKey(std::string_view key);
    void takeRows(const QTableView& view, Rows rows);

    QPointer<QAbstractItemModel> model_;
    QPointer<const QHeaderView> header_;
    QPointer<const QTableView> view_;
    bool hasHeader_ = false;
    bool hasView_ = false;
    std::optional<std::vector<int>> rows_; // the model rows printed, where not all in order
    QLocale locale_;
    std::unique_ptr<QStyledItemDelegate> standardDelegate_;
    std::optional<std::string> change_; // what changed the shape, once it did
    std::unique_ptr<QObject> watch_;    // context of the change signals
    std::unique_ptr<ReadOnlyColumn> column_;
    std::unique_ptr<NoScrollBar> scrollBar_;
    std::unique_ptr<CellRoles> roles_; // of the last cell read; dropped when the model's data change
};

} // namespace zp
