#pragma once

#include "table/NumberFormat.h"
#include "table/Workbook.h"
#include "table/ZipArchive.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zp::table {

// An Office Open XML workbook (.xlsx, .xlsm; transitional or strict): its sheet list and date
// system from the workbook part, its shared strings and cell number formats, then one worksheet
// streamed cell by cell. A cell prints as the sheet shows it: a shared or inline string (rich
// text runs joined, phonetic guides left out, _xHHHH_ escapes decoded), a number in its cell's
// format (NumberFormat), TRUE or FALSE, an error's text (#DIV/0!); a formula prints its cached
// value and is never evaluated, nor is any external part or link opened. Merged ranges print in
// their first cell. Chart sheets and parts the workbook points outside the archive are refused.
class XlsxBook final : public Workbook {
public:
    explicit XlsxBook(ZipArchive& archive);
    ~XlsxBook() override;

    bool read(const std::string& choice, SheetRows& rows) override;
    const std::vector<std::string>& sheetNames() const override { return names_; }

private:
    struct Sheet {
        std::string relation;
        std::string part;
    };
    void readRelations();
    void readSharedStrings(const std::string& part);
    void readStyles(const std::string& part);
    void readSheet(const std::string& part, SheetRows& rows);
    bool readSheetInPieces(const std::string& part, SheetRows& rows);
    // A row as read, on any thread: its place as the sheet names it (-1 where it leaves it to
    // follow the one before), its cells' texts.
    struct ReadCell {
        std::int64_t row; // as its name says; -1 for none
        std::int64_t column;
        std::string text;
        SheetRows::Kind kind;
    };
    struct ReadRow {
        bool named = false;
        std::int64_t row = -1;
        std::vector<ReadCell> cells;
    };
    using RowRead = std::vector<std::array<std::int64_t, 4>>; // the merged ranges met
    RowRead readRows(class SheetXml& xml, const std::function<void(ReadRow&)>& sink) const;
    // Puts a row read in its place after the row before, into rows.
    void place(ReadRow& read, std::int64_t& row, SheetRows& rows) const;
    std::string resolved(const std::string& target) const;

    ZipArchive& archive_;
    std::vector<std::string> names_;
    std::vector<std::string> relations_; // each sheet's relation id
    DateSystem dates_ = DateSystem::From1900;
    struct Relation {
        std::string id, type, target;
        bool external = false;
    };
    std::vector<Relation> links_;
    std::vector<std::string> strings_;
    std::vector<std::unique_ptr<NumberFormat>> formats_; // by numFmtId used, owning
    std::vector<const NumberFormat*> cellFormats_;       // by cell style (xf); null: General
};

} // namespace zp::table
