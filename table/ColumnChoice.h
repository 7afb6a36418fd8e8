#pragma once

#include "table/TableSource.h"

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zp::table {

// The columns --columns names, in its order: each item of the comma-separated list is a header's
// name (the first column of that name), or else a column's number from 1, a range of them
// ("3-5") or a range to the last column ("3-"). A name matched in one index of the headers, so a
// table of 100,000 columns takes as long as its list.
class ColumnChoice final {
public:
    // What the list cannot mean; the text names the item and says why ("did you mean ...").
    class BadList final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static std::vector<std::int32_t> chosen(const QString& list, const TableSource& source);
};

} // namespace zp::table
