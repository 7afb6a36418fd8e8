#pragma once

#include "table/NumberFormat.h"
#include "table/Workbook.h"
#include "table/ZipArchive.h"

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
