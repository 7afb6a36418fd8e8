#pragma once

#include "table/SheetRows.h"

#include <string>
#include <vector>

namespace zp::table {

// The sheets of a spreadsheet file, one of which is read into rows.
class Workbook {
public:
    virtual ~Workbook() = default;

    // Reads the sheet named choice, or else, when choice is a number, the sheet of that number
    // (from 1); an empty choice is the first sheet. False when no sheet answers to it; then
    // sheetNames() lists them all.
    virtual bool read(const std::string& choice, SheetRows& rows) = 0;
    // The sheets' names, in order; after a read, at least up to the one read.
    virtual const std::vector<std::string>& sheetNames() const = 0;
};

// The sheet number a choice is, from 1; 0 when it is none.
inline long sheetNumber(const std::string& choice) {
    if (choice.empty() || choice.size() > 9 || choice.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(choice);
}

} // namespace zp::table
