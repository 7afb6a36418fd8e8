#include "platform/widgets/ZorvaneGrid.h"

#include "platform/core/ColumnLayout.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"
#include "platform/core/Utf8Text.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>
#include <utility>

namespace zp {

namespace {

// A caption wider than its section is shortened with "..." at its end, as the cells' texts are,
// rather than cut at both edges of a centred caption.
QString fittedCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    // A very narrow section can leave a label rectangle of negative width once margins are taken
    // off; the clamp passes 0 instead.
    return metrics.elidedText(caption, Qt::ElideRight, std::max(width, 0));
}

class CaptionFittingStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
            header != nullptr && element == CE_HeaderLabel) {
            // The option is const, so the caption is replaced in a copy; the other fields, such as
            // alignment and state, stay as the header set them.
            QStyleOptionHeader fitted(*header);
            fitted.text = fittedCaption(header->text, header->fontMetrics, header->rect.width());
            QProxyStyle::drawControl(element, &fitted, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

constexpr std::int32_t MaxColumnWidth = 32767; // what the layout text can carry back
constexpr int FramePixels = 2;
constexpr int RowPadding = 6; // pixels above and below a row's text, together

std::string validText(std::string_view bytes) {
    return utf8::isValid(bytes) ? std::string(bytes) : utf8::repaired(bytes);
}

void checkAlign(std::string_view property, HorizontalAlign value) {
    // The constants are used as a contiguous range from Left to Right, so two comparisons are
    // enough to refuse everything else.
    if (value < align::Left || value > align::Right) {
        throw failures::invalidPropertyValue(property, std::to_string(value));
    }
}

// Sets a flag for the length of a scope, exceptions included.
class RaisedFlag final {
public:
    explicit RaisedFlag(bool& flag)
        : flag_(flag)
        , old_(std::exchange(flag, true)) {}
    // Puts back the earlier value rather than false, so a raise nested inside another one would
    // leave the flag up until the outer scope ends.
    ~RaisedFlag() { flag_ = old_; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
    bool old_;
};

Qt::Alignment toQt(HorizontalAlign value) {
    switch (value) {
    case align::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    // Left lands here too. Other values do not reach the model, since addColumn and setCellAlignOf
    // run checkAlign before storing one.
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// Column-major cells as text: a bulk load writes strings and nothing else, and during an update
// the view hears of the writes once, at the end.
class ZorvaneGrid::Model final : public QAbstractTableModel {
public:
    // A column's place in the vector is also its logical section index in the header. Columns are
    // only ever appended and dragging changes just the visual order, so an index once handed out
    // keeps naming the same column.
    struct Column {
        std::string key;
        std::string header;
        std::int32_t width = DefaultColumnWidth;
        bool visible = true;
        HorizontalAlign headerAlign = align::Left;
        HorizontalAlign cellAlign = align::Left;
        // Holds exactly Model::rows strings; data() and store() index it without a bounds check
        // and depend on that.
        std::vector<std::string> cells;
    };

    explicit Model(QObject* parent)
        : QAbstractTableModel(parent) {}

    std::vector<Column> columns;
    std::size_t rows = 0;
    bool editable = false;
    bool deferred = false;      // inside beginUpdate/endUpdate
    bool cellsChanged = false;  // cell or alignment changes not yet announced
    bool headerChanged = false; // header alignment changes not yet announced

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent would mean a child table under a cell; the table is flat, so such a
        // parent has no rows.
        return parent.isValid() ? 0 : static_cast<int>(rows);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return {};
        }
        const Column& c = columns[static_cast<std::size_t>(index.column())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(c.cells[static_cast<std::size_t>(index.row())]);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(toQt(c.cellAlign));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            static_cast<std::size_t>(section) >= columns.size()) {
            return {};
        }
        const Column& c = columns[static_cast<std::size_t>(section)];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(c.header);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(toQt(c.headerAlign));
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) {
            return Qt::NoItemFlags;
        }
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable) {
            f |= Qt::ItemIsEditable;
        }
        return f;
    }

    // Entry point for edits made in the view. The text is repaired before store() is entered, so a
    // failure while converting leaves the old cell text in place, and false tells the view that
    // the edit was not taken.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole || !editable) {
            return false;
        }
        try { // a user's edit arrives through Qt's event loop: nothing may escape
            const QByteArray utf8 = value.toString().toUtf8();
            store(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()),
                  validText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
            return true;
        } catch (...) {
            return false;
        }
    }

    // Shared by setCellValue and in-place edits. Row and column are 0-based and must already be in
    // range, and the text must already be valid UTF-8. Inside an update it merely notes that
    // something changed, which is what keeps bulk loads free of one signal per cell.
    void store(std::size_t row, std::size_t column, std::string text) {
        columns[column].cells[row] = std::move(text);
        if (deferred) {
            cellsChanged = true;
        } else {
            const QModelIndex i = index(static_cast<int>(row), static_cast<int>(column));
            emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
        }
    }

    void cellAlignChanged(std::size_t column) {
        if (deferred) {
            // With no rows, index(0, c) would be invalid and there is nothing to realign, so no
            // signal is sent.
            cellsChanged = true;
        } else if (rows > 0) {
            const int c = static_cast<int>(column);
            emit dataChanged(index(0, c), index(static_cast<int>(rows) - 1, c), {Qt::TextAlignmentRole});
        }
    }

    void headerAlignChanged(std::size_t column) {
        if (deferred) {
            headerChanged = true;
        } else {
            emit headerDataChanged(Qt::Horizontal, static_cast<int>(column), static_cast<int>(column));
        }
    }

    // The caller must have sized column.cells to the current row count. Reserving first means the
    // push_back between the begin and end calls needs no new memory, so the pair cannot be left
    // half open by a failed allocation.
    void appendColumn(Column column) {
        columns.reserve(columns.size() + 1); // may throw before the view hears of anything
        const int at = static_cast<int>(columns.size());
        beginInsertColumns({}, at, at);
        columns.push_back(std::move(column));
        endInsertColumns();
    }

    // Sizes the cell vectors first and tells the view afterwards, so running out of memory is met
    // before any signal. Row bounds in the signals are 0-based and inclusive: going from 3 rows to
    // 5 inserts 3..4, and going from 5 to 2 removes 2..4.
    void resizeRows(std::size_t count) {
        const std::size_t old = rows;
        if (count == old) {
            return;
        }
        try {
            for (Column& c : columns) {
                c.cells.resize(count);
            }
        } catch (...) {
            // Columns that had already grown are cut back and the others are left as they were, so
            // all columns again match the unchanged `rows`. Going back to the old size needs no
            // memory.
            for (Column& c : columns) {
                c.cells.resize(old);
            }
            throw;
        }
        if (count > old) {
            beginInsertRows({}, static_cast<int>(old), static_cast<int>(count - 1));
            rows = count;
            endInsertRows();
        } else {
            beginRemoveRows({}, static_cast<int>(count), static_cast<int>(old - 1));
            rows = count;
            endRemoveRows();
        }
    }

    // The end of an update: one announcement for everything written during it.
    void flush() {
        deferred = false;
        if (cellsChanged && rows > 0 && !columns.empty()) {
            emit dataChanged(index(0, 0),
                             index(static_cast<int>(rows) - 1, static_cast<int>(columns.size()) - 1));
        }
        if (headerChanged && !columns.empty()) {
            emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns.size()) - 1);
        }
        cellsChanged = false;
        headerChanged = false;
    }
};

// Rules only between rows, which QTableView's own grid cannot draw.
class ZorvaneGrid::LineDelegate final : public QStyledItemDelegate {
public:
    explicit LineDelegate(QObject* parent)
        : QStyledItemDelegate(parent) {}

    bool rowRulesOnly = false;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!rowRulesOnly) {
            return;
        }
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : nullptr;
        const QColor colour = style != nullptr ? QColor::fromRgba(static_cast<QRgb>(style->styleHint(
                                                     QStyle::SH_Table_GridLineColor, &option, widget)))
                                               : QColor(Qt::lightGray);
        painter->save();
        painter->setPen(colour);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// The handle columnByKey gives out. It holds a 0-based logical index, which stays right after the
// user reorders columns, and writes through the grid so that the value is checked and the view is
// told.
class ZorvaneGrid::ColumnSettings final : public GridColumn {
public:
    ColumnSettings(ZorvaneGrid& grid, std::size_t column)
        : grid_(grid)
        , column_(column) {}

    void setAlign(HorizontalAlign value) override { grid_.setCellAlignOf(column_, value); }

private:
    ZorvaneGrid& grid_;
    std::size_t column_;
};

// Holds no state of its own: both answers are worked out from the grid at the moment of the call,
// so a kept reference does not go stale when rows or sizes change.
class ZorvaneGrid::ScrollBarReport final : public GridScrollBar {
public:
    explicit ScrollBarReport(const ZorvaneGrid& grid)
        : grid_(grid) {}

    bool visible() const override { return grid_.needsVerticalScrollBar(); }
    std::int32_t width() const override { return grid_.verticalScrollBarWidth(); }

private:
    const ZorvaneGrid& grid_;
};

// The model and the delegate are children of the widget, so Qt deletes them with it; setModel and
// setItemDelegate do not take ownership. They must be in place before the setters at the end run,
// because those write to them.
ZorvaneGrid::ZorvaneGrid(QWidget* parent)
    : QTableView(parent)
    , model_(new Model(this))
    , delegate_(new LineDelegate(this))
    , scrollBarReport_(std::make_unique<ScrollBarReport>(*this)) {
    setModel(model_);
    setItemDelegate(delegate_);

    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(FramePixels);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the grid for the window's next control instead of walking its cells, so that
    // a keyboard user is never caught in it; the arrow keys move between cells.
    setTabKeyNavigation(false);

    QHeaderView* rowsHeader = QTableView::verticalHeader();
    rowsHeader->hide();
    // Lets a row be as low as the font asks for, rather than being held up by the style's own
    // minimum height.
    rowsHeader->setMinimumSectionSize(1);
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    fitRowHeightToFont();

    QHeaderView* header = horizontalHeader();
    auto* captions = new CaptionFittingStyle;
    // QWidget::setStyle does not take ownership, so the header is made the parent to have the
    // style deleted with it.
    captions->setParent(header);
    header->setStyle(captions);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(0); // widths are the caller's, down to 0
    header->setMaximumSectionSize(MaxColumnWidth);
    header->setDefaultSectionSize(DefaultColumnWidth);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Brings a dragged width into the model, so that columnWidth and columnLayout report what the
    // user sees. The connection is kept because the destructor has to cut it.
    userResize_ = connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // The user dragged a header edge. Hiding a section also resizes it to 0, but that goes
        // through our own calls, which set applyingHeader_.
        if (applyingHeader_ || logical < 0 || static_cast<std::size_t>(logical) >= model_->columns.size()) {
            return;
        }
        if (!horizontalHeader()->isSectionHidden(logical)) {
            model_->columns[static_cast<std::size_t>(logical)].width = std::clamp(newSize, 0, MaxColumnWidth);
        }
    });

    // The defaults go through the public setters, so that the Qt view, the model and the delegate
    // start out in agreement.
    setSelectionMode(zp::SelectionMode::Cell);
    setGridLines(GridLines::Both);
    setColumnDragging(false);
    setCellEditing(false);
}

ZorvaneGrid::~ZorvaneGrid() {
    // The header outlives this part of the object and may still resize sections while Qt
    // takes the view apart.
    disconnect(userResize_);
}

void ZorvaneGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitRowHeightToFont();
    }
}

void ZorvaneGrid::fitRowHeightToFont() {
    // The rows have no individual heights, so the default section size sets them all: a font 16
    // pixels high gives rows of 16 + 6 = 22 pixels.
    QTableView::verticalHeader()->setDefaultSectionSize(fontMetrics().height() + RowPadding);
}

QScrollBar* ZorvaneGrid::qtVerticalScrollBar() const {
    return QAbstractScrollArea::verticalScrollBar();
}

// Calls nest, and just the outermost one switches the model to deferring and stops repaints.
// Adding columns or changing the row count is still announced to the view at once, since
// appendColumn and resizeRows do not look at the deferred flag.
void ZorvaneGrid::beginUpdate() {
    if (updateDepth_ == std::numeric_limits<int>::max()) {
        throw failures::overflow();
    }
    if (updateDepth_++ == 0) {
        model_->deferred = true;
        setUpdatesEnabled(false);
    }
}

void ZorvaneGrid::endUpdate() {
    if (updateDepth_ == 0) {
        return; // unpaired: nothing is held back
    }
    if (--updateDepth_ == 0) {
        // The pending notices go out while painting is still off, so the view has taken in the
        // changes before it repaints.
        model_->flush();
        setUpdatesEnabled(true); // schedules the one repaint
    }
}

void ZorvaneGrid::setSelectionMode(zp::SelectionMode mode) {
    switch (mode) {
    case zp::SelectionMode::Cell:
        setSelectionBehavior(QAbstractItemView::SelectItems);
        break;
    case zp::SelectionMode::Row:
        setSelectionBehavior(QAbstractItemView::SelectRows);
        break;
    case zp::SelectionMode::Column:
        setSelectionBehavior(QAbstractItemView::SelectColumns);
        break;
    default:
        throw failures::invalidPropertyValue("selectionMode",
                                             std::to_string(static_cast<std::int32_t>(mode)));
    }
    QAbstractItemView::setSelectionMode(QAbstractItemView::SingleSelection);
}

void ZorvaneGrid::setGridLines(GridLines lines) {
    switch (lines) {
    case GridLines::None:
        setShowGrid(false);
        delegate_->rowRulesOnly = false;
        break;
    case GridLines::Horizontal:
        setShowGrid(false);
        delegate_->rowRulesOnly = true;
        break;
    case GridLines::Both:
        setShowGrid(true);
        delegate_->rowRulesOnly = false;
        break;
    default:
        throw failures::invalidPropertyValue("gridLines", std::to_string(static_cast<std::int32_t>(lines)));
    }
    // The delegate's flag is a plain bool that Qt knows nothing of. Going from None to Horizontal
    // leaves showGrid false, so without this call the new rules would not appear until something
    // else caused a repaint.
    viewport()->update();
}

void ZorvaneGrid::setColumnDragging(bool allowed) {
    horizontalHeader()->setSectionsMovable(allowed);
}

// Both halves are needed: the triggers decide which gestures open an editor, while the model's
// flag makes cells editable and lets setData accept the result.
void ZorvaneGrid::setCellEditing(bool allowed) {
    model_->editable = allowed;
    setEditTriggers(allowed ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

// Refuses bad arguments before touching the grid, then prepares everything that may need memory,
// and only then inserts the column. `align` goes to the header text alone; the cells start
// left-aligned until changed through columnByKey.
void ZorvaneGrid::addColumn(std::string_view key, std::string_view header, std::optional<std::int16_t> width,
                            std::optional<HorizontalAlign> align) {
    if (key.empty()) {
        throw failures::invalidArgument("a column key cannot be empty");
    }
    // The type already caps the width at 32767, so a negative value is the one case left to
    // refuse.
    if (width && *width < 0) {
        throw failures::invalidPropertyValue("width", std::to_string(*width));
    }
    if (align) {
        checkAlign("align", *align);
    }
    if (model_->columns.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw failures::overflow();
    }
    Model::Column column;
    column.key = validText(key);
    // Compared after repair, so two different byte strings that repair to the same text count as
    // the same key.
    for (const Model::Column& existing : model_->columns) {
        if (existing.key == column.key) { // keys address columns: each one names one
            throw failures::invalidPropertyValue("column key", "\"" + column.key + "\" twice");
        }
    }
    column.header = validText(header);
    column.width = width.value_or(DefaultColumnWidth);
    column.headerAlign = align.value_or(align::Left);
    // The new column starts with an empty string for each existing row, as the model requires.
    column.cells.resize(model_->rows);
    const std::size_t index = model_->columns.size();
    // Room for the settings object, and the object itself, are obtained before the model changes.
    // The push_back below then cannot fail, and columnSettings_ keeps one entry per model column
    // at the same index.
    columnSettings_.reserve(index + 1);
    auto settings = std::make_unique<ColumnSettings>(*this, index);
    {
        // The header gives the new section its default size first; that is not the user's.
        const RaisedFlag applying(applyingHeader_);
        model_->appendColumn(std::move(column));
    }
    columnSettings_.push_back(std::move(settings));
    // The section was created at the header's default size, so the requested width has to be
    // applied afterwards.
    applyWidth(index);
}

std::int32_t ZorvaneGrid::columnCount() {
    return static_cast<std::int32_t>(model_->columns.size());
}

std::int32_t ZorvaneGrid::rowCount() {
    return static_cast<std::int32_t>(model_->rows);
}

void ZorvaneGrid::setRowCount(std::int32_t rows) {
    if (rows < 0) {
        throw failures::invalidPropertyValue("rowCount", std::to_string(rows));
    }
    // Existing cells keep their text when the count grows, new ones are empty, and rows beyond a
    // smaller count are dropped from the end.
    model_->resizeRows(static_cast<std::size_t>(rows));
}

std::string ZorvaneGrid::columnKey(std::int32_t column) {
    return model_->columns[checkedColumn(column)].key;
}

std::string ZorvaneGrid::columnHeader(std::int32_t column) {
    return model_->columns[checkedColumn(column)].header;
}

// Repeats the header's own steps without painting: it builds a style option for the section, asks
// the style how much of it the label gets, and shortens the caption with the function the painting
// style uses.
QString ZorvaneGrid::shownCaption(std::int32_t column) const {
    const QHeaderView* header = horizontalHeader();
    const int logical = static_cast<int>(checkedColumn(column));
    QStyleOptionHeader option;
    option.initFrom(header);
    option.rect = QRect(0, 0, header->sectionSize(logical), header->height());
    option.section = logical;
    option.text = model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    return fittedCaption(option.text, header->fontMetrics(), label.width());
}

bool ZorvaneGrid::columnVisible(std::int32_t column) {
    return model_->columns[checkedColumn(column)].visible;
}

bool ZorvaneGrid::columnVisible(std::string_view key) {
    return model_->columns[columnOfKey(key)].visible;
}

void ZorvaneGrid::setColumnVisible(std::int32_t column, bool visible) {
    const std::size_t c = checkedColumn(column);
    model_->columns[c].visible = visible;
    applyVisible(c);
}

void ZorvaneGrid::setColumnVisible(std::string_view key, bool visible) {
    const std::size_t c = columnOfKey(key);
    model_->columns[c].visible = visible;
    applyVisible(c);
}

std::int32_t ZorvaneGrid::columnPosition(std::int32_t column) {
    const std::size_t c = checkedColumn(column);
    return horizontalHeader()->visualIndex(static_cast<int>(c));
}

std::int32_t ZorvaneGrid::columnWidth(std::int32_t column) {
    return model_->columns[checkedColumn(column)].width;
}

void ZorvaneGrid::setColumnWidth(std::int32_t column, std::int32_t width) {
    const std::size_t c = checkedColumn(column);
    if (width < 0 || width > MaxColumnWidth) {
        throw failures::invalidPropertyValue("columnWidth", std::to_string(width));
    }
    // Stored even while the column is hidden; columnWidth reads this value and not the header's
    // size, which is 0 for a hidden section.
    model_->columns[c].width = width;
    applyWidth(c);
}

HorizontalAlign ZorvaneGrid::columnHeaderAlign(std::int32_t column) {
    return model_->columns[checkedColumn(column)].headerAlign;
}

CellValue ZorvaneGrid::cellValue(std::int32_t row, std::int32_t column) {
    const std::size_t r = checkedRow(row);
    const std::size_t c = checkedColumn(column);
    return CellValue::text(model_->columns[c].cells[r]);
}

void ZorvaneGrid::setCellValue(std::int32_t row, std::int32_t column, const CellValue& value) {
    const std::size_t r = checkedRow(row);
    const std::size_t c = checkedColumn(column);
    model_->store(r, c, value.toText()); // CellValue text is valid UTF-8 already
}

HorizontalAlign ZorvaneGrid::cellAlign(std::int32_t row, std::int32_t column) {
    // Alignment belongs to the whole column, so the row does not affect the answer; it is checked
    // so that a bad row number fails here as it does in cellValue.
    checkedRow(row);
    return model_->columns[checkedColumn(column)].cellAlign;
}

std::string ZorvaneGrid::columnLayout() {
    std::vector<ColumnLayoutEntry> entries;
    entries.reserve(model_->columns.size());
    for (std::size_t c = 0; c < model_->columns.size(); ++c) {
        const Model::Column& column = model_->columns[c];
        entries.push_back(
            {column.key, column.width, column.visible, horizontalHeader()->visualIndex(static_cast<int>(c))});
    }
    return columnlayout::format(entries);
}

void ZorvaneGrid::setColumnLayout(std::string_view layout) {
    if (layout.empty()) {
        return;
    }
    std::vector<std::string> keys;
    keys.reserve(model_->columns.size());
    for (const Model::Column& column : model_->columns) {
        keys.push_back(column.key);
    }
    const std::vector<ColumnLayoutEntry> entries =
        columnlayout::parse(layout, keys); // refuses before any change
    std::vector<int> logicalAt(entries.size());
    for (std::size_t c = 0; c < entries.size(); ++c) {
        logicalAt[static_cast<std::size_t>(entries[c].position)] = static_cast<int>(c);
    }

    // From here on nothing fails: plain stores and header calls.
    for (std::size_t c = 0; c < entries.size(); ++c) {
        model_->columns[c].width = entries[c].width;
        model_->columns[c].visible = entries[c].visible;
        applyVisible(c);
    }
    QHeaderView* header = horizontalHeader();
    const RaisedFlag applying(applyingHeader_);
    for (std::size_t p = 0; p < logicalAt.size(); ++p) {
        const int from = header->visualIndex(logicalAt[p]);
        if (from != static_cast<int>(p)) {
            header->moveSection(from, static_cast<int>(p));
        }
    }
}

GridColumn& ZorvaneGrid::columnByKey(std::string_view key) {
    return *columnSettings_[columnOfKey(key)];
}

const GridScrollBar& ZorvaneGrid::verticalScrollBar() {
    return *scrollBarReport_;
}

// Answers in twips, unlike the column widths, which are pixels. At 96 dpi a pixel is 15 twips, so
// a widget 200 pixels wide gives 3000. The pixel width is asked of QWidget by name because this
// method hides it.
float ZorvaneGrid::width() {
    const double twipsPerPixel = TwipsPerInch / logicalDpiX();
    return static_cast<float>(QWidget::width() * twipsPerPixel);
}

std::size_t ZorvaneGrid::checkedColumn(std::int32_t column) const {
    const std::size_t count = model_->columns.size();
    if (column < 0 || static_cast<std::size_t>(column) >= count) {
        throw failures::indexOutOfRange("column", column, static_cast<std::int64_t>(count));
    }
    return static_cast<std::size_t>(column);
}

std::size_t ZorvaneGrid::checkedRow(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= model_->rows) {
        throw failures::indexOutOfRange("row", row, static_cast<std::int64_t>(model_->rows));
    }
    return static_cast<std::size_t>(row);
}

std::size_t ZorvaneGrid::columnOfKey(std::string_view key) const {
    // Keys were repaired on entry; a lookup with the same bytes must find them again.
    const std::string wanted = validText(key);
    // A linear search is enough to be exact, since addColumn lets a key in once.
    for (std::size_t c = 0; c < model_->columns.size(); ++c) {
        if (model_->columns[c].key == wanted) {
            return c;
        }
    }
    throw failures::columnKeyNotFound(wanted);
}

// `column` comes from a ColumnSettings and is already a valid 0-based index, so just the alignment
// is checked.
void ZorvaneGrid::setCellAlignOf(std::size_t column, HorizontalAlign value) {
    checkAlign("align", value);
    model_->columns[column].cellAlign = value;
    model_->cellAlignChanged(column);
}

void ZorvaneGrid::applyWidth(std::size_t column) {
    // Resizing makes the header emit sectionResized synchronously; the raised flag keeps the
    // handler from taking it for a drag.
    const RaisedFlag applying(applyingHeader_);
    // A hidden section only remembers the size for when it is shown again.
    horizontalHeader()->resizeSection(static_cast<int>(column), model_->columns[column].width);
}

// Hiding leaves the model's width alone. Showing applies it again, because it may have been
// changed while the column was hidden, as setColumnLayout does when it stores a new width just
// before calling this.
void ZorvaneGrid::applyVisible(std::size_t column) {
    const RaisedFlag applying(applyingHeader_);
    const int section = static_cast<int>(column);
    const bool visible = model_->columns[column].visible;
    horizontalHeader()->setSectionHidden(section, !visible);
    if (visible) {
        horizontalHeader()->resizeSection(section, model_->columns[column].width);
    }
}

// Decided from the grid's content and size rather than read from the scroll bar, since Qt lays
// the bars out only once the widget is shown; a caller fitting columns before that still gets
// the answer the shown grid will have. Mirrors QAbstractScrollArea's as-needed rule.
bool ZorvaneGrid::needsVerticalScrollBar() const {
    switch (verticalScrollBarPolicy()) {
    case Qt::ScrollBarAlwaysOff:
        return false;
    case Qt::ScrollBarAlwaysOn:
        return true;
    default:
        break;
    }
    const QHeaderView* header = horizontalHeader();
    int headerHeight = 0;
    if (!header->isHidden()) {
        headerHeight =
            std::min(std::max(header->minimumHeight(), header->sizeHint().height()), header->maximumHeight());
    }
    const qint64 innerWidth = QWidget::width() - 2 * frameWidth();
    const qint64 innerHeight = QWidget::height() - 2 * frameWidth() - headerHeight;
    const qint64 contentWidth = header->length();
    const qint64 contentHeight = QTableView::verticalHeader()->length();
    const bool horizontalAllowed = horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const qint64 horizontalBar =
        horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? horizontalScrollBar()->sizeHint().height() : 0;

    bool vertical = contentHeight > innerHeight - horizontalBar;
    const bool horizontal =
        horizontalAllowed && contentWidth > innerWidth - (vertical ? verticalScrollBarWidth() : 0);
    if (horizontal && !vertical) {
        vertical = contentHeight > innerHeight - horizontalScrollBar()->sizeHint().height();
    }
    return vertical;
}

int ZorvaneGrid::verticalScrollBarWidth() const {
    return qtVerticalScrollBar()->sizeHint().width();
}

} // namespace zp
