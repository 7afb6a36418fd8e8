#include "table/SheetRows.h"

#include "platform/core/Interruption.h"
#include "table/ControlCharacters.h"
#include "table/InputError.h"
#include "table/ZipArchive.h"

#include <QDir>
#include <algorithm>

namespace zp::table {

namespace {

constexpr std::size_t FlushBytes = std::size_t(1) << 20;
constexpr std::size_t WindowBytes = std::size_t(1) << 20;

void putNumber(std::string& to, std::uint64_t n) {
    while (n >= 0x80) {
        to += char((n & 0x7F) | 0x80);
        n >>= 7;
    }
    to += char(n);
}

std::uint64_t takeNumber(const char*& p, const char* end) {
    std::uint64_t n = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return n;
}

void grow(std::vector<std::int64_t>& v, std::size_t size) {
    if (v.size() < size)
        v.resize(size, -1);
}

} // namespace

SheetRows::SheetRows(std::string name, std::uint64_t bound, std::optional<DecimalMark> mark)
    : name_(std::move(name))
    , bound_(bound)
    , file_(QDir::tempPath() + QStringLiteral("/zorvaneprint-sheet-XXXXXX"))
    , kinds_(mark) {
    if (!file_.open())
        throw InputError(name_, 0,
                         "no temporary file for the sheet's cells in " + QDir::tempPath().toStdString() +
                             ": " + file_.errorString().toStdString());
}

std::string SheetRows::columnName(std::int64_t column) {
    std::string name;
    for (std::int64_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

void SheetRows::add(std::int64_t row, std::int64_t column, std::string_view text, Kind kind) {
    if (text.empty())
        return;
    if (row != currentRow_) {
        if (row < currentRow_)
            throw InputError(name_, 0,
                             "is damaged: row " + std::to_string(row + 1) + " comes after row " +
                                 std::to_string(currentRow_ + 1));
        endRow();
        currentRow_ = row;
    }
    const auto c = std::size_t(column);
    grow(lastNumber_, c + 1);
    grow(lastOther_, c + 1);
    grow(firstControl_, c + 1);
    (kind == Kind::Number ? lastNumber_ : lastOther_)[c] = row;
    if (kind == Kind::Number && !index_.empty())
        kinds_.note(c, text);
    if (firstControl_[c] < 0 && controls::firstLeftOut(text) != std::string_view::npos)
        firstControl_[c] = row;
    firstColumn_ = std::min(firstColumn_, column);
    lastColumn_ = std::max(lastColumn_, column);
    rowCells_.emplace_back(column, text);
}

void SheetRows::endRow() {
    if (rowCells_.empty())
        return;
    std::stable_sort(rowCells_.begin(), rowCells_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (index_.empty())
        firstRow_ = currentRow_;
    lastRow_ = currentRow_;
    index_.push_back({currentRow_, written_ + pending_.size()});
    for (const auto& [column, text] : rowCells_) {
        putNumber(pending_, std::uint64_t(column));
        putNumber(pending_, text.size());
        pending_ += text;
    }
    rowCells_.clear();
    if (written_ + pending_.size() > bound_)
        throw InputError(name_, 0, "expands " + ZipArchive::pastTheBound(bound_) + " in its cells");
    if (pending_.size() >= FlushBytes) {
        if (Interruption::caught() != 0)
            throw InputError(name_, 0, "interrupted");
        if (file_.write(pending_.data(), qint64(pending_.size())) != qint64(pending_.size()))
            failWrite();
        written_ += pending_.size();
        pending_.clear();
    }
}

void SheetRows::failWrite() const {
    throw InputError(name_, 0,
                     "its cells cannot be kept in the temporary folder " + QDir::tempPath().toStdString() +
                         ": " + file_.errorString().toStdString());
}

void SheetRows::merge(std::int64_t firstRow, std::int64_t firstColumn, std::int64_t lastRow,
                      std::int64_t lastColumn) {
    if (firstRow <= lastRow && firstColumn <= lastColumn && (firstRow < lastRow || firstColumn < lastColumn))
        merges_.push_back({firstRow, firstColumn, lastRow, lastColumn});
}

void SheetRows::finish() {
    endRow();
    if (!pending_.empty() && file_.write(pending_.data(), qint64(pending_.size())) != qint64(pending_.size()))
        failWrite();
    written_ += pending_.size();
    pending_.clear();
    std::string().swap(pending_);
    if (!file_.flush())
        failWrite();
    fileSize_ = written_;
    if (!empty())
        kinds_.setColumns(std::size_t(lastColumn_ + 1));
    cells_.assign(std::size_t(columns()), std::string());
}

const std::vector<std::string>& SheetRows::row(std::int64_t row) {
    for (std::string& cell : cells_)
        cell.clear();
    const std::int64_t sheetRow = firstRow_ + row;
    const auto found = std::lower_bound(index_.begin(), index_.end(), sheetRow,
                                        [](const Indexed& a, std::int64_t r) { return a.row < r; });
    if (found == index_.end() || found->row != sheetRow)
        return cells_;
    const std::uint64_t start = found->offset;
    const std::uint64_t end = found + 1 == index_.end() ? fileSize_ : (found + 1)->offset;
    if (start < windowAt_ || end > windowAt_ + window_.size()) {
        window_.resize(std::max<std::size_t>(WindowBytes, std::size_t(end - start)));
        window_.resize(std::min<std::uint64_t>(window_.size(), fileSize_ - start));
        if (!file_.seek(qint64(start)) ||
            file_.read(window_.data(), qint64(window_.size())) != qint64(window_.size()))
            throw InputError(name_, 0,
                             "its cells cannot be read back from the temporary folder: " +
                                 file_.errorString().toStdString());
        windowAt_ = start;
    }
    const char* p = window_.data() + (start - windowAt_);
    const char* stop = window_.data() + (end - windowAt_);
    while (p < stop) {
        const auto column = std::int64_t(takeNumber(p, stop));
        const auto length =
            std::size_t(std::min<std::uint64_t>(takeNumber(p, stop), std::uint64_t(stop - p)));
        if (column >= firstColumn_ && column <= lastColumn_)
            cells_[std::size_t(column - firstColumn_)].assign(p, length);
        p += length;
    }
    for (const Merge& m : merges_)
        if (sheetRow >= m.firstRow && sheetRow <= m.lastRow)
            for (std::int64_t c = std::max(m.firstColumn, firstColumn_);
                 c <= std::min(m.lastColumn, lastColumn_); ++c)
                if (sheetRow != m.firstRow || c != m.firstColumn)
                    cells_[std::size_t(c - firstColumn_)].clear();
    return cells_;
}

bool SheetRows::numeric(std::int64_t column, std::int64_t from) const {
    const auto c = std::size_t(column + firstColumn_);
    const std::int64_t fromRow = firstRow_ + from;
    return c < lastNumber_.size() && lastNumber_[c] >= fromRow && lastOther_[c] < fromRow;
}

DecimalMark SheetRows::decimalMark(std::int64_t column) const {
    return kinds_.decimalMark(std::size_t(column + firstColumn_));
}

std::string SheetRows::firstLeftOutControl(const std::vector<std::int32_t>& columns) const {
    std::int64_t row = -1, column = -1;
    for (const std::int32_t c : columns) {
        const auto at = std::size_t(c + firstColumn_);
        if (at < firstControl_.size() && firstControl_[at] >= 0 && (row < 0 || firstControl_[at] < row)) {
            row = firstControl_[at];
            column = std::int64_t(at);
        }
    }
    return row < 0 ? std::string() : "in cell " + columnName(column) + std::to_string(row + 1);
}

} // namespace zp::table
