#pragma once

#include "table/NumberText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zp::table {

// Rows of named columns read from outside data, as TableGrid prints them. Rows and columns count
// from 0; rows are asked for mostly in ascending order and are read on demand, so a source need
// not hold its data in memory. Every text is valid UTF-8. Failures are zp::Failure.
class TableSource {
public:
    virtual ~TableSource() = default;

    virtual std::int32_t columnCount() const = 0;
    virtual const std::string& header(std::int32_t column) const = 0;
    virtual std::int32_t rowCount() const = 0;
    // True when every non-empty cell of the column is a number, all in one convention.
    virtual bool numeric(std::int32_t column) const = 0;
    // The decimal mark a numeric column's texts are written with.
    virtual DecimalMark decimalMark(std::int32_t column) const = 0;
    // The cells of one row, columnCount() of them (missing ones empty). Valid until the next call.
    virtual const std::vector<std::string>& row(std::int32_t row) = 0;
    // Where the first control character that prints as nothing (ControlCharacters.h) stands in
    // the given columns, their header included, as the tool's messages name a place, counting
    // from 1 as users do: "on line 12" of a file, "in row 12" of a query. Empty when they hold
    // none.
    virtual std::string firstLeftOutControl(const std::vector<std::int32_t>& columns) const = 0;
};

} // namespace zp::table
