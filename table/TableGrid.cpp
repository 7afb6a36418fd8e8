#include "table/TableGrid.h"

#include <unordered_map>
#include <utility>

#include "platform/core/ColumnLayout.h"
#include "platform/core/ErrorNumbers.h"

namespace zp::table {

namespace {

constexpr std::int32_t DefaultWidth = 100;
constexpr std::int32_t MaxWidth = 32767;

class NoScrollBar final : public GridScrollBar {
public:
    bool visible() const override { return false; }
    std::int32_t width() const override { return 0; }
};

// A report cell is one line: each line break (CRLF, LF or CR) prints as one blank.
std::string oneLine(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos)
        return text;
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return line;
}

} // namespace

struct TableGrid::Impl {
    struct Column final : GridColumn {
        std::string key;
        std::int32_t width = DefaultWidth;
        bool visible = true;
        std::int32_t position = 0;
        HorizontalAlign cells = align::Left;
        void setAlign(HorizontalAlign value) override { cells = value; }
    };

    TableSource& source;
    std::vector<Column> columns;
    std::function<void(std::int32_t)> observer;
    std::int32_t lastRow = 0;
    std::int32_t decimals = -1;
    NoScrollBar scrollBar;

    std::unordered_map<std::string, std::int32_t> keys; // key -> column

    // Keys in one pass: a header taken already gets the first free " (n)", counting on from
    // where that header's last numbering stopped, so 200,000 empty headers stay linear.
    explicit Impl(TableSource& s)
        : source(s)
        , columns(std::size_t(s.columnCount())) {
        std::unordered_map<std::string, int> nextNumber;
        keys.reserve(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            columns[c].position = std::int32_t(c + 1);
            const std::string& header = source.header(std::int32_t(c + 1));
            std::string key = header;
            if (keys.count(key) != 0) {
                int& n = nextNumber.try_emplace(header, 2).first->second;
                do
                    key = header + " (" + std::to_string(n++) + ")";
                while (keys.count(key) != 0);
            }
            keys.emplace(key, std::int32_t(c + 1));
            columns[c].key = std::move(key);
        }
    }

    std::int32_t count() const { return std::int32_t(columns.size()); }

    Column& at(std::int32_t column) {
        if (column < 1 || column > count())
            throw failures::indexOutOfRange("column", column, count());
        return columns[std::size_t(column) - 1];
    }

    std::int32_t keyIndex(std::string_view key) const {
        const auto found = keys.find(std::string(key));
        return found == keys.end() ? 0 : found->second;
    }

    Column& byKey(std::string_view key) {
        if (key.empty())
            throw failures::invalidArgument("an empty column key");
        const std::int32_t c = keyIndex(key);
        if (c == 0)
            throw failures::columnKeyNotFound(key);
        return at(c);
    }
};

TableGrid::TableGrid(TableSource& source)
    : impl_(std::make_unique<Impl>(source)) {}
TableGrid::~TableGrid() = default;

void TableGrid::showColumns(const std::vector<std::int32_t>& shown) {
    for (const std::int32_t c : shown)
        impl_->at(c);
    std::int32_t position = 0;
    for (const std::int32_t c : shown) {
        impl_->at(c).visible = true;
        impl_->at(c).position = ++position;
    }
    for (std::int32_t c = 1; c <= impl_->count(); ++c) {
        bool listed = false;
        for (const std::int32_t s : shown)
            listed = listed || s == c;
        if (!listed) {
            impl_->at(c).visible = false;
            impl_->at(c).position = ++position;
        }
    }
}

void TableGrid::setCellAlign(std::int32_t column, HorizontalAlign align) { impl_->at(column).cells = align; }

void TableGrid::setDecimals(std::int32_t decimals) { impl_->decimals = decimals; }

void TableGrid::onRowRead(std::function<void(std::int32_t)> observer) {
    impl_->observer = std::move(observer);
}

void TableGrid::addColumn(std::string_view, std::string_view, std::optional<std::int16_t>,
                          std::optional<HorizontalAlign>) {
    throw failures::readOnlyProperty("Columns");
}

std::int32_t TableGrid::columnCount() { return impl_->count(); }
std::int32_t TableGrid::rowCount() { return impl_->source.rowCount(); }
void TableGrid::setRowCount(std::int32_t) { throw failures::readOnlyProperty("RowCount"); }

std::string TableGrid::columnKey(std::int32_t column) { return impl_->at(column).key; }

std::string TableGrid::columnHeader(std::int32_t column) {
    impl_->at(column);
    return impl_->source.header(column);
}

bool TableGrid::columnVisible(std::int32_t column) { return impl_->at(column).visible; }
bool TableGrid::columnVisible(std::string_view key) { return impl_->byKey(key).visible; }
void TableGrid::setColumnVisible(std::int32_t column, bool visible) { impl_->at(column).visible = visible; }
void TableGrid::setColumnVisible(std::string_view key, bool visible) { impl_->byKey(key).visible = visible; }
std::int32_t TableGrid::columnPosition(std::int32_t column) { return impl_->at(column).position; }
std::int32_t TableGrid::columnWidth(std::int32_t column) { return impl_->at(column).width; }

void TableGrid::setColumnWidth(std::int32_t column, std::int32_t width) {
    if (width < 0 || width > MaxWidth)
        throw failures::invalidPropertyValue("Width", std::to_string(width));
    impl_->at(column).width = width;
}

HorizontalAlign TableGrid::columnHeaderAlign(std::int32_t column) { return impl_->at(column).cells; }

CellValue TableGrid::cellValue(std::int32_t row, std::int32_t column) {
    impl_->at(column);
    if (row != impl_->lastRow && impl_->observer) {
        impl_->observer(row);
        impl_->lastRow = row;
    }
    const std::string& text = impl_->source.row(row)[std::size_t(column) - 1];
    if (impl_->decimals >= 0 && !text.empty() && impl_->source.numeric(column))
        if (std::optional<std::string> fixed =
                withDecimals(text, impl_->decimals, impl_->source.decimalMark(column)))
            return CellValue::text(*fixed);
    return CellValue::text(oneLine(text));
}

void TableGrid::setCellValue(std::int32_t, std::int32_t, const CellValue&) { throw failures::readOnlyProperty("CellValue"); }

HorizontalAlign TableGrid::cellAlign(std::int32_t row, std::int32_t column) {
    if (row < 1 || row > rowCount())
        throw failures::indexOutOfRange("row", row, rowCount());
    return impl_->at(column).cells;
}

std::string TableGrid::columnLayout() {
    std::vector<ColumnLayoutEntry> entries;
    for (const Impl::Column& c : impl_->columns)
        entries.push_back({c.key, c.width, c.visible, c.position});
    return columnlayout::format(entries);
}

void TableGrid::setColumnLayout(std::string_view layout) {
    if (layout.empty())
        return;
    std::vector<std::string> keys;
    for (const Impl::Column& c : impl_->columns)
        keys.push_back(c.key);
    const std::vector<ColumnLayoutEntry> entries = columnlayout::parse(layout, keys);
    for (std::size_t c = 0; c < entries.size(); ++c) {
        impl_->columns[c].width = entries[c].width;
        impl_->columns[c].visible = entries[c].visible;
        impl_->columns[c].position = entries[c].position;
    }
}

GridColumn& TableGrid::columnByKey(std::string_view key) { return impl_->byKey(key); }
const GridScrollBar& TableGrid::verticalScrollBar() { return impl_->scrollBar; }

} // namespace zp::table
