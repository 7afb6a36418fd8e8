#pragma once

#include "table/Workbook.h"
#include "table/ZipArchive.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zp::table {

// An OpenDocument spreadsheet (.ods): its content part streamed once, up to the sheet chosen.
// A cell prints the text it shows (its paragraphs, as the program that saved it formatted the
// number, date, time, percentage or currency); booleans print TRUE or FALSE, and a cell without
// text its value. Repeated rows and cells are expanded, except the empty ones that pad a sheet
// to its last row and column; covered cells of a merged range print empty; comments
// (annotations) are left out. Formulas print their saved value and are never evaluated. A
// file whose manifest says its content is encrypted is refused as password-protected.
class OdsBook final : public Workbook {
public:
    explicit OdsBook(ZipArchive& archive);

    bool read(const std::string& choice, SheetRows& rows) override;
    const std::vector<std::string>& sheetNames() const override { return names_; }

private:
    struct ReadCell {
        std::int64_t column;
        std::string text;
        SheetRows::Kind kind;
    };
    // A row as read, on any thread: how many times it stands, its cells.
    struct ReadRow {
        std::int64_t repeats = 1;
        std::vector<ReadCell> cells;
    };
    void readTable(class SheetXml& xml, const std::function<void(ReadRow&)>& sink) const;
    void place(ReadRow& read, std::int64_t& row, SheetRows& rows) const;
    std::optional<bool> readInPieces(const std::string& choice, SheetRows& rows);
    ZipArchive& archive_;
    std::vector<std::string> names_;
};

} // namespace zp::table
