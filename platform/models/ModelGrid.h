#pragma once

#include "platform/core/GridSource.h"

#include <QLocale>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QHeaderView;
class QModelIndex;
class QObject;
class QStyledItemDelegate;
class QTableView;

namespace zp {

// A Qt table model as the report's grid, read-only. Rows and columns count from 0, as the model's
// do (column c is section c); with the QHeaderView that shows the model, its visual order gives the display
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
// is "". Line breaks stay line breaks. A display value that is a number, a date or a time (int,
// double, qlonglong and Qt's other integer and floating types, QDate, QTime, QDateTime) gives
// that text as a number (CellValue::takeNumberText), which the report never cuts; any other
// value, a QString of digits too, is a text. cellStyle() gives the font role's bold, italic and
// underline and the foreground and background roles' colours (a brush's colour, unless it is
// no brush, a gradient or a texture), as a view's standard delegate reads them. cellMarks() gives
// the check state role's check box, where the role holds a value, and the decoration role's
// image or colour as the standard delegate draws them: a QIcon at the view's icon size (the
// style's small icon size without a view, or without a widget application), a QPixmap or QImage
// as it is, a QColor (or brush colour) as a swatch; the same picture again gives the same shared
// pixels.
//
// Over a QTableView, the rows are the ones it shows, in its vertical header's order: rows it
// hides are left out; with Rows::Selected only those of them that hold a selected cell. They are
// taken when the grid is made; without a view every top-level row is printed in model order.
//
// It never writes to the model and reads its top level only. With RowFetch::AllRows (the default) it first
// fetches what a lazy model (QSqlTableModel, for one) has not loaded yet, so that every row is printed.
//
// Make one for each report. Once the model or the header changes shape after construction (rows
// or columns inserted, removed or moved, a reset or a layout change, sections moved or counted
// anew) or it, its header or its view is destroyed, every further read fails with GridChanged, naming
// the change; an index outside the grid fails with IndexOutOfRange. Neither crashes. Use on the model's
// thread only.
class ModelGrid final : public GridSource {
public:
    enum class RowFetch { AllRows, LoadedRows };
    enum class Rows { Shown, Selected };

    // The header must show this very model and be horizontal; otherwise 449.
    explicit ModelGrid(QAbstractItemModel& model, const QHeaderView* header = nullptr,
                       RowFetch fetch = RowFetch::AllRows);
    // The view's model as the view shows it; a view without a model fails with ArgumentNotOptional.
    explicit ModelGrid(const QTableView& view, Rows rows = Rows::Shown, RowFetch fetch = RowFetch::AllRows);
    ~ModelGrid() override;
    ModelGrid(const ModelGrid&) = delete;
    ModelGrid& operator=(const ModelGrid&) = delete;

    static constexpr std::int32_t DefaultColumnWidth = 100; // pixels

    // GridSource
    std::int32_t columnCount() override;
    std::int32_t rowCount() override;
    std::string columnHeader(std::int32_t column) override;
    bool columnVisible(std::int32_t column) override;
    std::int32_t columnPosition(std::int32_t column) override;
    std::int32_t columnWidth(std::int32_t column) override;
    double columnPixelTwips() override; // the header's screen; without one, the primary screen's
    HorizontalAlign columnHeaderAlign(std::int32_t column) override;
    CellValue cellValue(std::int32_t row, std::int32_t column) override;
    HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) override;
    // Centred where the text-alignment role asks for Qt::AlignVCenter, the top otherwise.
    VerticalAlign cellVerticalAlign(std::int32_t row, std::int32_t column) override;
    CellStyle cellStyle(std::int32_t row, std::int32_t column) override;
    CellMarks cellMarks(std::int32_t row, std::int32_t column) override;

private:
    QAbstractItemModel& model();
    int section(std::int32_t column);                        // checked, 0-based
    QModelIndex cell(std::int32_t row, std::int32_t column); // checked
    // What the report reads of one cell (text, alignment, font, colours), asked of the model in
    // one call and kept for the next reads of the same cell.
    struct CellRoles;
    const CellRoles& roles(std::int32_t row, std::int32_t column);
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
    std::unique_ptr<CellRoles> roles_;  // of the last cell read; dropped when the model's data change
    QSize iconSize_;                    // of the decorations' icons
    // The pixels of the pictures met, by their type and Qt cache key: an icon on every row is one image.
    std::vector<std::pair<std::pair<int, qint64>, std::shared_ptr<const PageImage>>> images_;
};

} // namespace zp
