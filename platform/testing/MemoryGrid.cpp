#include "platform/testing/MemoryGrid.h"

#include "platform/core/ColumnLayout.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace zp {

namespace {

// Appending rather than an operator+ chain, which GCC 12 at -O3 misreports (-Wrestrict).
std::string quotedText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

constexpr std::int32_t DefaultColumnWidth = 100;
constexpr std::int32_t MaxColumnWidth = 32767; // what the layout text can carry back

std::uint64_t cellKey(std::int32_t row, std::int32_t column) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
           static_cast<std::uint32_t>(column);
}

std::int32_t rowOf(std::uint64_t key) {
    return static_cast<std::int32_t>(key >> 32);
}

std::string boolText(bool value) {
    return value ? "1" : "0";
}

class MemoryScrollBar final : public GridScrollBar {
public:
    bool visible() const override { return visible_; }
    std::int32_t width() const override { return width_; }
    void set(bool visible, std::int32_t width) {
        visible_ = visible;
        width_ = width;
    }

private:
    bool visible_ = false;
    std::int32_t width_ = 17;
};

} // namespace

struct MemoryGrid::Impl {
    class Column final : public GridColumn {
    public:
        std::string key;
        std::string header;
        std::int32_t width = DefaultColumnWidth;
        bool visible = true;
        std::int32_t position = 0;
        HorizontalAlign headerAlign = align::Left;
        HorizontalAlign cellAlign = align::Left;

        // Sets the default for cells without an alignment of their own; a value stored by
        // setCellAlign still wins in cellAlign. It is called on the column itself, so it is
        // neither counted nor logged.
        void setAlign(HorizontalAlign value) override { cellAlign = value; }
    };

    std::vector<std::unique_ptr<Column>> columns;
    std::int32_t rows = 0;
    std::unordered_map<std::uint64_t, CellValue> cells;
    std::unordered_map<std::uint64_t, HorizontalAlign> cellAligns;
    std::unordered_map<std::uint64_t, CellStyle> cellStyles;
    MemoryScrollBar scrollBar;
    float widthTwips = 0;
    int updateDepth = 0;
    SelectionMode selectionMode = SelectionMode::Cell;
    GridLines gridLines = GridLines::None;
    bool columnDragging = false;
    bool cellEditing = false;

    std::size_t callCount = 0;
    CallLog callLogMode = CallLog::Off;
    std::vector<std::string> calls;
    std::optional<std::size_t> failAtCall;
    std::exception_ptr failAtFailure;
    std::optional<std::string> failOnMember;
    std::size_t failOnRemaining = 0;
    std::exception_ptr failOnFailure;

    // Counts one member call and fails it when an armed failure hits it. The arguments are only
    // formatted when the call log is on.
    template <typename Arguments> void enter(std::string_view member, Arguments&& arguments) {
        // Counted and logged before the failure checks, so a failing call still appears in
        // callCount and calls.
        ++callCount;
        if (callLogMode == CallLog::On) {
            std::string line(member);
            const std::string args = arguments();
            if (!args.empty()) {
                line += ' ';
                line += args;
            }
            calls.push_back(std::move(line));
        }
        if (failAtCall && *failAtCall == callCount) {
            // Disarmed before the throw, so the failure strikes once and the next call works
            // again.
            failAtCall.reset();
            std::rethrow_exception(std::exchange(failAtFailure, nullptr));
        }
        // The countdown comes last in the condition, so only calls of the named member use it up.
        // With an occurrence of 2 the first match takes it from 2 to 1 and passes, the second
        // takes it to 0 and throws.
        if (failOnMember && *failOnMember == member && --failOnRemaining == 0) {
            failOnMember.reset();
            std::rethrow_exception(std::exchange(failOnFailure, nullptr));
        }
    }

    void enter(std::string_view member) {
        enter(member, [] { return std::string(); });
    }

    std::int32_t count() const { return static_cast<std::int32_t>(columns.size()); }

    Column& column(std::int32_t index) {
        if (index < 0 || index >= count()) {
            throw failures::indexOutOfRange("column", index, count());
        }
        return *columns[static_cast<std::size_t>(index)];
    }

    // Keys were repaired on entry; a lookup with the same bytes finds them again.
    Column& column(std::string_view key) {
        const std::string wanted = utf8::repaired(key);
        for (auto& c : columns) {
            if (c->key == wanted) {
                return *c;
            }
        }
        throw failures::columnKeyNotFound(wanted);
    }

    void checkRow(std::int32_t row) const {
        if (row < 0 || row >= rows) {
            throw failures::indexOutOfRange("row", row, rows);
        }
    }

    std::vector<std::string> keys() const {
        std::vector<std::string> list;
        list.reserve(columns.size());
        for (const auto& c : columns) {
            list.push_back(c->key);
        }
        return list;
    }
};

MemoryGrid::MemoryGrid()
    : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
MemoryGrid::~MemoryGrid() = default;

void MemoryGrid::setColumnPosition(std::int32_t column, std::int32_t position) {
    impl_->column(column).position = position;
}

void MemoryGrid::setCellAlign(std::int32_t row, std::int32_t column, HorizontalAlign align) {
    impl_->checkRow(row);
    // Called for its range check alone; without it an alignment could be stored for a column that
    // does not exist and appear once one is added.
    impl_->column(column);
    impl_->cellAligns.insert_or_assign(cellKey(row, column), align);
}

void MemoryGrid::setCellStyle(std::int32_t row, std::int32_t column, const CellStyle& style) {
    impl_->checkRow(row);
    impl_->column(column);
    impl_->cellStyles.insert_or_assign(cellKey(row, column), style);
}

void MemoryGrid::setScrollBar(bool visible, std::int32_t width) {
    impl_->scrollBar.set(visible, width);
}

void MemoryGrid::setWidthTwips(float twips) {
    impl_->widthTwips = twips;
}

void MemoryGrid::failAt(std::size_t call, Failure failure) {
    // Turned into an absolute call number: after 5 calls, failAt(2) stores 7 and the second call
    // from now throws. A new failAt replaces a pending one, while a pending failOn stays armed.
    impl_->failAtCall = impl_->callCount + call;
    impl_->failAtFailure = std::make_exception_ptr(std::move(failure));
}

void MemoryGrid::failOn(std::string member, Failure failure, std::size_t occurrence) {
    failOn(std::move(member), std::make_exception_ptr(std::move(failure)), occurrence);
}

void MemoryGrid::failOn(std::string member, std::exception_ptr exception, std::size_t occurrence) {
    impl_->failOnMember = std::move(member);
    // At least 1, because enter decrements before it compares: starting from 0 the unsigned
    // counter would wrap to its maximum instead of reaching 0.
    impl_->failOnRemaining = std::max<std::size_t>(occurrence, 1);
    impl_->failOnFailure = std::move(exception);
}

void MemoryGrid::clearFailure() {
    impl_->failAtCall.reset();
    impl_->failAtFailure = nullptr;
    impl_->failOnMember.reset();
    impl_->failOnFailure = nullptr;
}

std::size_t MemoryGrid::callCount() const {
    return impl_->callCount;
}
void MemoryGrid::setCallLog(CallLog mode) {
    impl_->callLogMode = mode;
}
const std::vector<std::string>& MemoryGrid::calls() const {
    return impl_->calls;
}
void MemoryGrid::clearCalls() {
    impl_->calls.clear();
}

void MemoryGrid::beginUpdate() {
    impl_->enter("beginUpdate");
    ++impl_->updateDepth;
}

void MemoryGrid::endUpdate() {
    impl_->enter("endUpdate");
    // An endUpdate without a matching beginUpdate leaves the depth at 0 rather than below it.
    if (impl_->updateDepth > 0) {
        --impl_->updateDepth;
    }
}

void MemoryGrid::setSelectionMode(SelectionMode mode) {
    impl_->enter("setSelectionMode", [&] { return std::to_string(static_cast<std::int32_t>(mode)); });
    if (mode != SelectionMode::Cell && mode != SelectionMode::Row && mode != SelectionMode::Column) {
        throw failures::invalidPropertyValue("selectionMode",
                                             std::to_string(static_cast<std::int32_t>(mode)));
    }
    impl_->selectionMode = mode;
}

void MemoryGrid::setGridLines(GridLines lines) {
    impl_->enter("setGridLines", [&] { return std::to_string(static_cast<std::int32_t>(lines)); });
    if (lines != GridLines::None && lines != GridLines::Horizontal && lines != GridLines::Both) {
        throw failures::invalidPropertyValue("gridLines", std::to_string(static_cast<std::int32_t>(lines)));
    }
    impl_->gridLines = lines;
}

void MemoryGrid::setColumnDragging(bool allowed) {
    impl_->enter("setColumnDragging", [&] { return boolText(allowed); });
    impl_->columnDragging = allowed;
}

void MemoryGrid::setCellEditing(bool allowed) {
    impl_->enter("setCellEditing", [&] { return boolText(allowed); });
    impl_->cellEditing = allowed;
}

void MemoryGrid::addColumn(std::string_view key, std::string_view header, std::optional<std::int16_t> width,
                           std::optional<HorizontalAlign> align) {
    impl_->enter("addColumn", [&] { return std::string(key); });
    if (key.empty()) {
        throw failures::invalidArgument("a column key cannot be empty");
    }
    if (width && *width < 0) {
        throw failures::invalidPropertyValue("width", std::to_string(*width));
    }
    const std::string validKey = utf8::repaired(key);
    for (const auto& c : impl_->columns) {
        if (c->key == validKey) {
            throw failures::invalidPropertyValue("column key", "\"" + validKey + "\" twice");
        }
    }
    auto column = std::make_unique<Impl::Column>();
    column->key = validKey;
    column->header = utf8::repaired(header);
    column->width = width ? *width : DefaultColumnWidth;
    column->headerAlign = align ? *align : align::Left;
    column->position = impl_->count();
    impl_->columns.push_back(std::move(column));
}

std::int32_t MemoryGrid::columnCount() {
    impl_->enter("columnCount");
    return impl_->count();
}

std::int32_t MemoryGrid::rowCount() {
    impl_->enter("rowCount");
    return impl_->rows;
}

void MemoryGrid::setRowCount(std::int32_t rows) {
    impl_->enter("setRowCount", [&] { return std::to_string(rows); });
    if (rows < 0) {
        throw failures::invalidPropertyValue("rowCount", std::to_string(rows));
    }
    if (rows < impl_->rows) {
        std::erase_if(impl_->cells, [rows](const auto& cell) { return rowOf(cell.first) >= rows; });
        std::erase_if(impl_->cellAligns, [rows](const auto& cell) { return rowOf(cell.first) >= rows; });
        std::erase_if(impl_->cellStyles, [rows](const auto& cell) { return rowOf(cell.first) >= rows; });
    }
    impl_->rows = rows;
}

std::string MemoryGrid::columnKey(std::int32_t column) {
    impl_->enter("columnKey", [&] { return std::to_string(column); });
    return impl_->column(column).key;
}

std::string MemoryGrid::columnHeader(std::int32_t column) {
    impl_->enter("columnHeader", [&] { return std::to_string(column); });
    return impl_->column(column).header;
}

bool MemoryGrid::columnVisible(std::int32_t column) {
    impl_->enter("columnVisible", [&] { return std::to_string(column); });
    return impl_->column(column).visible;
}

bool MemoryGrid::columnVisible(std::string_view key) {
    impl_->enter("columnVisible", [&] { return quotedText(key); });
    return impl_->column(key).visible;
}

void MemoryGrid::setColumnVisible(std::int32_t column, bool visible) {
    impl_->enter("setColumnVisible", [&] { return std::to_string(column) + "," + boolText(visible); });
    impl_->column(column).visible = visible;
}

void MemoryGrid::setColumnVisible(std::string_view key, bool visible) {
    impl_->enter("setColumnVisible", [&] { return quotedText(key) + "," + boolText(visible); });
    impl_->column(key).visible = visible;
}

std::int32_t MemoryGrid::columnPosition(std::int32_t column) {
    impl_->enter("columnPosition", [&] { return std::to_string(column); });
    return impl_->column(column).position;
}

std::int32_t MemoryGrid::columnWidth(std::int32_t column) {
    impl_->enter("columnWidth", [&] { return std::to_string(column); });
    return impl_->column(column).width;
}

void MemoryGrid::setColumnWidth(std::int32_t column, std::int32_t width) {
    impl_->enter("setColumnWidth", [&] { return std::to_string(column) + "," + std::to_string(width); });
    // Looked up before the width check, so with both arguments wrong the index is what gets
    // reported.
    auto& c = impl_->column(column);
    if (width < 0 || width > MaxColumnWidth) {
        throw failures::invalidPropertyValue("columnWidth", std::to_string(width));
    }
    c.width = width;
}

HorizontalAlign MemoryGrid::columnHeaderAlign(std::int32_t column) {
    impl_->enter("columnHeaderAlign", [&] { return std::to_string(column); });
    return impl_->column(column).headerAlign;
}

CellValue MemoryGrid::cellValue(std::int32_t row, std::int32_t column) {
    impl_->enter("cellValue", [&] { return std::to_string(row) + "," + std::to_string(column); });
    impl_->checkRow(row);
    impl_->column(column);
    const auto it = impl_->cells.find(cellKey(row, column));
    return it == impl_->cells.end() ? CellValue() : it->second;
}

void MemoryGrid::setCellValue(std::int32_t row, std::int32_t column, const CellValue& value) {
    impl_->enter("setCellValue", [&] { return std::to_string(row) + "," + std::to_string(column); });
    impl_->checkRow(row);
    impl_->column(column);
    if (value.isEmpty()) {
        impl_->cells.erase(cellKey(row, column));
    } else {
        impl_->cells.insert_or_assign(cellKey(row, column), value);
    }
}

HorizontalAlign MemoryGrid::cellAlign(std::int32_t row, std::int32_t column) {
    impl_->enter("cellAlign", [&] { return std::to_string(row) + "," + std::to_string(column); });
    impl_->checkRow(row);
    const auto& c = impl_->column(column);
    const auto it = impl_->cellAligns.find(cellKey(row, column));
    // The cell's own alignment comes first, then the column's default as it is now, so a later
    // setAlign shows in cells without an override.
    return it == impl_->cellAligns.end() ? c.cellAlign : it->second;
}

CellStyle MemoryGrid::cellStyle(std::int32_t row, std::int32_t column) {
    impl_->enter("cellStyle", [&] { return std::to_string(row) + "," + std::to_string(column); });
    impl_->checkRow(row);
    impl_->column(column);
    const auto it = impl_->cellStyles.find(cellKey(row, column));
    return it == impl_->cellStyles.end() ? CellStyle{} : it->second;
}

std::string MemoryGrid::columnLayout() {
    impl_->enter("columnLayout");
    // Entries follow the order in which columns were added; the display order travels in each
    // entry's position.
    std::vector<ColumnLayoutEntry> entries;
    entries.reserve(impl_->columns.size());
    for (const auto& c : impl_->columns) {
        entries.push_back({c->key, c->width, c->visible, c->position});
    }
    return columnlayout::format(entries);
}

void MemoryGrid::setColumnLayout(std::string_view layout) {
    impl_->enter("setColumnLayout", [&] { return quotedText(layout); });
    // Empty text changes nothing, yet counts as a call because enter ran first.
    if (layout.empty()) {
        return;
    }
    // Parsed whole before anything changes, so a malformed text leaves the grid as it was.
    const auto entries = columnlayout::parse(layout, impl_->keys());
    // Entry i goes to column i, so parse has to return its entries in the order of the keys it was
    // given, and at most one per column.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& c = *impl_->columns[i];
        c.width = entries[i].width;
        c.visible = entries[i].visible;
        c.position = entries[i].position;
    }
}

GridColumn& MemoryGrid::columnByKey(std::string_view key) {
    impl_->enter("columnByKey", [&] { return quotedText(key); });
    // The reference points at the grid's own column and lasts as long as the grid, since no member
    // removes a column.
    return impl_->column(key);
}

const GridScrollBar& MemoryGrid::verticalScrollBar() {
    impl_->enter("verticalScrollBar");
    return impl_->scrollBar;
}

float MemoryGrid::width() {
    impl_->enter("width");
    return impl_->widthTwips;
}

} // namespace zp
