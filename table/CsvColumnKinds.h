#pragma once

#include "table/NumberText.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zp::table {

// What each column of a CSV input holds, learnt cell by cell: numbers (each non-empty cell one,
// in one decimal convention for the whole column; see NumberText) or text. Columns count from 0.
class CsvColumnKinds final {
public:
    // mark: the only decimal convention a number may use; either when absent.
    explicit CsvColumnKinds(std::optional<DecimalMark> mark);

    // One cell of column. Empty cells say nothing.
    void note(std::size_t column, std::string_view text) {
        if (column >= conventions_.size())
            setColumns(column + 1);
        if (!text.empty() && conventions_[column])
            noteNumber(column, text);
    }
    // Makes the table columns wide: columns never met hold no number.
    void setColumns(std::size_t columns);

    bool numeric(std::size_t column) const { return conventions_[column] && numberSeen_[column]; }
    // The column's convention; where it reads either way (2.500) or holds no number, LC_NUMERIC's.
    DecimalMark decimalMark(std::size_t column) const;

private:
    static constexpr unsigned char PointBit = 1, CommaBit = 2;
    void noteNumber(std::size_t column, std::string_view text);

    unsigned char allowed_;
    // Per column: the conventions every non-empty cell so far is a number in, and whether any is.
    std::vector<unsigned char> conventions_;
    std::vector<char> numberSeen_;
};

} // namespace zp::table
