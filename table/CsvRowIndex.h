#pragma once

#include "table/CsvParser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zp::table {

class InputFile;

// Where each data row of a CSV input starts (8 bytes a row), and a row's cells read back from
// the file on request. Rows are asked for in order: a stretch of rows is read at once, with one
// check that the file is unchanged, into a block that later rows are parsed from. A file changed
// since its rows were indexed fails with failures::gridChanged. Rows count from 0.
class CsvRowIndex final {
public:
    // comment: the comment character, whose lines between rows a row's bytes may hold.
    CsvRowIndex(const InputFile& file, char separator, CsvParser::Quotes quotes, std::optional<char> comment);

    void add(std::uint64_t start) { starts_.push_back(start); }
    std::size_t size() const { return starts_.size(); }
    // Rows read back hold columns cells, the missing ones empty.
    void setColumns(std::size_t columns) {
        cells_.resize(columns);
        filled_ = columns;
    }

    // Row r's cells, invalid UTF-8 repaired; valid until the next call.
    const std::vector<std::string>& read(std::int32_t r);

private:
    std::uint64_t rowStart(std::int32_t r) const;
    void readAhead(std::int32_t r);

    const InputFile& file_;
    char separator_;
    CsvParser::Quotes quotes_;
    SkippedLines comments_;
    std::vector<std::uint64_t> starts_;
    std::int32_t cachedRow_ = -1; // none
    std::vector<std::string> cells_;
    std::size_t filled_ = 0; // cells_[0..filled_) may hold text; the rest are empty
    std::string block_;
    std::int32_t blockFirst_ = 0, blockEnd_ = 0; // rows blockFirst_..blockEnd_ - 1
    std::uint64_t blockStart_ = 0;               // the file offset of block_[0]
    bool blockValid_ = false;                    // valid UTF-8 as a whole, so is every cell
};

} // namespace zp::table
