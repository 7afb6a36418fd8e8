#pragma once

#include "table/TableSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zp::table {

// One sheet of a spreadsheet file, Office Open XML (.xlsx) or OpenDocument (.ods), told apart
// by content whatever the file's name (see kindOf), as a table: the sheet's used range, its
// first row the header unless told otherwise, cells as the sheet shows them (see XlsxBook and
// OdsBook). Opening reads the archive's parts and streams the sheet once into a temporary file
// (SheetRows); rows are read back from there as they are asked for. A column is numeric when
// every cell below the header that holds anything holds a number (dates, times, booleans and
// texts are not). Every failure is InputError naming the file: damaged, truncated, encrypted or
// password-protected, an old .xls, a ZIP that is no spreadsheet, an entry or a sheet that
// expands past the bound (ZipArchive), no such sheet (listing the sheets), an empty sheet.
class SpreadsheetTable final : public TableSource {
public:
    enum class Kind { Xlsx, Ods };
    enum class Header { FirstRow, None };
    struct Options {
        std::string sheet; // a name or a number from 1; empty for the first sheet
        Header header = Header::FirstRow;
    };

    // What the regular file at path is, by its first bytes and its ZIP entries; empty for any
    // other file (a CSV file, most often) and for what is no regular file. Fails with
    // InputError for a Compound File (a password-protected workbook or an old .xls), a
    // damaged ZIP and a ZIP that holds no spreadsheet.
    static std::optional<Kind> kindOf(const std::string& path);

    SpreadsheetTable(const std::string& path, Kind kind, const Options& options);
    ~SpreadsheetTable() override;
    SpreadsheetTable(const SpreadsheetTable&) = delete;
    SpreadsheetTable& operator=(const SpreadsheetTable&) = delete;

    // The sheet printed.
    const std::string& sheetName() const;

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
