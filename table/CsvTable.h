#pragma once

#include "table/CsvParser.h"
#include "table/TableSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zp::table {

// A CSV or TSV file (RFC 4180: quoted fields holding separators, quotes and line breaks, CRLF or
// LF, an optional UTF-8 byte-order mark) as a table, from a file or a pipe (see InputFile; "-" is
// standard input). Opening reads the input through once, a chunk at a time, to find where each
// row starts, whether each column holds only numbers and what is malformed; a row's bytes are
// read and parsed again when the row is asked for, so only the row index (8 bytes a row) stays
// in memory. A file changed after opening (truncated, rewritten, its size, modification or change
// time moved) fails the read with failures::gridChanged naming it, never a signal.
//
// A quote that breaks the quoting rules is taken as text, with one warning naming its first
// line, unless Quotes::Strict (see CsvParser); a quoted field never closed and a row with more
// fields than the first row fail with InputError naming the line (Ragged::Pad reads such rows:
// every row then has as many cells as the widest, the columns past the first row's named
// "Column N"). Such an error about the first lines names the separator that was detected, and
// says so when another common separator reads those lines cleanly. Rows with fewer fields are
// filled with empty cells; invalid UTF-8 is repaired and warned about; UTF-16 and UTF-32 are
// refused. An input with no row at all fails. Blank lines are skipped, as are the lines
// SkippedLines names (leading lines, comments); every line counts in the messages' line
// numbers. A compressed input is read expanded (see InputFile).
class CsvTable final : public TableSource {
public:
    enum class Header { FirstRow, None };
    enum class Ragged { Refuse, Pad };
    struct Options {
        std::optional<char> separator; // detected when absent
        Header header = Header::FirstRow;
        CsvParser::Quotes quotes = CsvParser::Quotes::Lenient;
        // The numbers' decimal mark; detected per column when absent (see NumberText), and where
        // a column reads either way (2.500), taken from LC_NUMERIC.
        std::optional<DecimalMark> decimalMark = std::nullopt;
        SkippedLines skipped = {};
        Ragged ragged = Ragged::Refuse;
    };

    CsvTable(const std::string& path, const Options& options);
    ~CsvTable() override;
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;

    char separator() const;
    // "file:line: reason" texts about input that was accepted with a repair.
    const std::vector<std::string>& warnings() const;

    // For tests only: called with the path once a file's index pass is over, before any of its
    // rows is read back, so that a test can change the file in between. Null unless set.
    using IndexedHookForTesting = void (*)(const std::string& path);
    static void setIndexedHookForTesting(IndexedHookForTesting hook);

    // TableSource
    std::int32_t columnCount() const override;
    const std::string& header(std::int32_t column) const override;
    std::int32_t rowCount() const override;
    bool numeric(std::int32_t column) const override;
    DecimalMark decimalMark(std::int32_t column) const override;
    const std::vector<std::string>& row(std::int32_t row) override;
    std::string firstLeftOutControl(const std::vector<std::int32_t>& columns) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zp::table
