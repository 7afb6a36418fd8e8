#include "table/TableGrid.h"

#include "platform/core/ErrorNumbers.h"

#include <algorithm>
#include <utility>

namespace zp::table {

namespace {

constexpr std::int32_t DefaultWidth = 100;
constexpr std::int32_t MaxWidth = 32767;

// A report cell is one line: each line break (CRLF, LF or CR) prints as one blank.
std::string oneLine(const std::string& text) {
    // Not find_first_of: it looks each byte up in the set with a call of its own.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }))
        return text;
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the CR of a CRLF so that the pair gives one blank: "a\r\nb" becomes "a b", while
        // "a\n\rb" gets two blanks.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return line;
}

} // namespace

struct TableGrid::Impl {
    struct Column {
        std::int32_t width = DefaultWidth;
        bool visible = true;
        std::int32_t position = 0;
        HorizontalAlign cells = align::Left;
    };

    // Held by reference, so the source must outlive the grid.
    TableSource& source;
    std::vector<Column> columns;
    std::function<void(std::int32_t)> observer;
    // The row last reported to the observer; -1 matches no row, so row 0 is reported too.
    std::int32_t lastRow = -1;
    std::int32_t decimals = -1;

    explicit Impl(TableSource& s)
        : source(s)
        , columns(std::size_t(s.columnCount())) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            columns[c].position = std::int32_t(c);
    }

    std::int32_t count() const { return std::int32_t(columns.size()); }

    Column& at(std::int32_t column) {
        if (column < 0 || column >= count())
            throw failures::indexOutOfRange("column", column, count());
        return columns[std::size_t(column)];
    }
};

TableGrid::TableGrid(TableSource& source)
    : impl_(std::make_unique<Impl>(source)) {}
TableGrid::~TableGrid() = default;

void TableGrid::showColumns(const std::vector<std::int32_t>& shown) {
    std::vector<bool> listed(impl_->columns.size(), false); // in one pass: a table may have 100,000 columns
    for (const std::int32_t c : shown)
        impl_->at(c);
    std::int32_t position = 0;
    for (const std::int32_t c : shown) {
        impl_->at(c).visible = true;
        impl_->at(c).position = position++;
        listed[std::size_t(c)] = true;
    }
    for (std::int32_t c = 0; c < impl_->count(); ++c) {
        if (!listed[std::size_t(c)]) {
            impl_->at(c).visible = false;
            impl_->at(c).position = position++;
        }
    }
}

void TableGrid::setColumnWidth(std::int32_t column, std::int32_t width) {
    if (width < 0 || width > MaxWidth)
        throw failures::invalidPropertyValue("Width", std::to_string(width));
    impl_->at(column).width = width;
}

void TableGrid::setCellAlign(std::int32_t column, HorizontalAlign align) {
    impl_->at(column).cells = align;
}

void TableGrid::setDecimals(std::int32_t decimals) {
    impl_->decimals = decimals;
}

void TableGrid::onRowRead(std::function<void(std::int32_t)> observer) {
    impl_->observer = std::move(observer);
}

std::int32_t TableGrid::columnCount() {
    return impl_->count();
}
std::int32_t TableGrid::rowCount() {
    return impl_->source.rowCount();
}

std::string TableGrid::columnHeader(std::int32_t column) {
    impl_->at(column);
    return oneLine(impl_->source.header(column));
}

bool TableGrid::columnVisible(std::int32_t column) {
    return impl_->at(column).visible;
}
std::int32_t TableGrid::columnPosition(std::int32_t column) {
    return impl_->at(column).position;
}
std::int32_t TableGrid::columnWidth(std::int32_t column) {
    return impl_->at(column).width;
}
HorizontalAlign TableGrid::columnHeaderAlign(std::int32_t column) {
    return impl_->at(column).cells;
}

CellValue TableGrid::cellValue(std::int32_t row, std::int32_t column) {
    impl_->at(column);
    if (row != impl_->lastRow && impl_->observer) {
        impl_->observer(row);
        impl_->lastRow = row;
    }
    const std::string& text = impl_->source.row(row)[std::size_t(column)];
    if (text.empty() || !impl_->source.numeric(column))
        return CellValue::takeText(oneLine(text));
    if (impl_->decimals >= 0)
        if (std::optional<std::string> fixed =
                withDecimals(text, impl_->decimals, impl_->source.decimalMark(column)))
            return CellValue::takeNumberText(std::move(*fixed));
    return CellValue::takeNumberText(oneLine(text));
}

HorizontalAlign TableGrid::cellAlign(std::int32_t row, std::int32_t column) {
    if (row < 0 || row >= rowCount())
        throw failures::indexOutOfRange("row", row, rowCount());
    return impl_->at(column).cells;
}

} // namespace zp::table
