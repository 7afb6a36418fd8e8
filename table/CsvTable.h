#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "table/TableSource.h"

namespace zp::table {

// A CSV or TSV file (RFC 4180: quoted fields holding separators, quotes and line breaks, CRLF or
// LF, an optional UTF-8 byte-order mark) as a table. Opening reads the file through once, a
// chunk at a time, to find where each row starts, whether each column holds only numbers and
// what is malformed; a row's bytes are read and parsed again when the row is asked for, so only
// the row index (8 bytes a row) stays in memory. A file changed after opening (truncated,
// rewritten) fails the read with a Failure, never a signal.
//
// Malformed quoting and a row with more fields than the first row fail with InputError naming
// the line; rows with fewer fields are filled with empty cells; invalid UTF-8 is repaired and
// warned about. A file with no row at all fails. Blank lines are skipped.
class CsvTable final : public TableSource {
public:
    enum class Header { FirstRow, None };
    struct Options {
        std::optional<char> separator; // detected when absent
        Header header = Header::FirstRow;
    };

    CsvTable(const std::string& path, const Options& options);
    ~CsvTable() override;
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;

    char separator() const;
    // "file:line: reason" texts about input that was accepted with a repair.
    const std::vector<std::string>& warnings() const;

    // The separator of a file whose first line is given: tab for names ending .tsv or .tab,
    // else whichever of , ; tab | the line holds most often (comma when none).
    static char detectSeparator(const std::string& path, std::string_view firstLine);

    // For tests only: called with the path once a file's index pass is over, before any of its
    // rows is read back, so that a test can change the file in between. Null unless set.
    using IndexedHookForTesting = void (*)(const std::string& path);
    static void setIndexedHookForTesting(IndexedHookForTesting hook);

    // TableSource
    std::int32_t columnCount() const override;
    const std::string& header(std::int32_t column) const override;
    std::int32_t rowCount() const override;
    bool numeric(std::int32_t column) const override;
    const std::vector<std::string>& row(std::int32_t row) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zp::table
