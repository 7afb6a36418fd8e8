#pragma once

#include "table/CsvColumnKinds.h"

#include <QTemporaryFile>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp::table {

// The cells of one sheet as its reader finds them, kept in an unnamed temporary file so that
// memory holds only an index of the rows that have any (16 bytes each): a sheet of a million
// rows costs what its texts do on disk. Rows and columns are the sheet's, from 0; the table is
// the used range (the rows and columns from the first that holds a value to the last), so empty
// rows and columns inside it are kept and those around it dropped. The texts written may not
// add up past a bound (the archive's, see ZipArchive): one short text referred to by a million
// cells is as much a bomb as a ZIP entry.
class SheetRows final {
public:
    enum class Kind { Number, Other };

    // mark: the decimal mark the numbers are written with; detected per column when absent.
    SheetRows(std::string name, std::uint64_t bound, std::optional<DecimalMark> mark);

    // One cell with a value; rows come in ascending order, a row's cells in any order. Empty
    // texts are no value.
    void add(std::int64_t row, std::int64_t column, std::string_view text, Kind kind);
    // The first cell of a merged range keeps its value; the others print empty.
    void merge(std::int64_t firstRow, std::int64_t firstColumn, std::int64_t lastRow,
               std::int64_t lastColumn);
    // Once every cell is in.
    void finish();

    bool empty() const { return index_.empty(); }
    std::int64_t firstRow() const { return firstRow_; }
    std::int64_t rows() const { return empty() ? 0 : lastRow_ - firstRow_ + 1; }
    std::int64_t firstColumn() const { return firstColumn_; }
    std::int64_t columns() const { return empty() ? 0 : lastColumn_ - firstColumn_ + 1; }

    // The cells of a row of the used range (from 0), columns() of them. Valid until the next call.
    const std::vector<std::string>& row(std::int64_t row);
    // Whether the column of the used range holds a number at or below its row from, and
    // nothing else there.
    bool numeric(std::int64_t column, std::int64_t from) const;
    // The numbers' mark in the column (those of the used range's first row aside).
    DecimalMark decimalMark(std::int64_t column) const;
    // The first cell (A1 form) holding a control character that prints as nothing in the given
    // columns of the used range; empty when none.
    std::string firstLeftOutControl(const std::vector<std::int32_t>& columns) const;

    // A1 names: the column letters of a column from 0 (0 is A, 26 is AA).
    static std::string columnName(std::int64_t column);

private:
    struct Indexed {
        std::int64_t row;
        std::uint64_t offset; // where its cells start in the file
    };
    void endRow();
    [[noreturn]] void failWrite() const;

    std::string name_;
    std::uint64_t bound_;
    QTemporaryFile file_;
    std::string pending_; // cells not yet written
    std::uint64_t written_ = 0;
    std::vector<Indexed> index_;
    std::vector<std::pair<std::int64_t, std::string>> rowCells_; // the current row's
    std::int64_t currentRow_ = -1;
    std::int64_t firstRow_ = 0, lastRow_ = -1, firstColumn_ = INT64_MAX, lastColumn_ = -1;
    struct Merge {
        std::int64_t firstRow, firstColumn, lastRow, lastColumn;
    };
    std::vector<Merge> merges_;
    // Per sheet column: the last row holding a number, and anything else; the first holding a
    // control character (-1: none).
    std::vector<std::int64_t> lastNumber_, lastOther_, firstControl_;
    CsvColumnKinds kinds_;

    // Reading back.
    std::vector<std::string> cells_;
    std::string window_;
    std::uint64_t windowAt_ = 0;
    std::uint64_t fileSize_ = 0;
};

} // namespace zp::table
