#include "table/SpreadsheetTable.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"
#include "table/InputError.h"
#include "table/OdsBook.h"
#include "table/SheetRows.h"
#include "table/XlsxBook.h"
#include "table/ZipArchive.h"

#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace zp::table {

namespace {

constexpr unsigned char CompoundFileMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr const char* OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

} // namespace

std::optional<SpreadsheetTable::Kind> SpreadsheetTable::kindOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt; // the CSV reader tells why
    struct stat st {};
    unsigned char head[8] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool read = regular && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    ::close(fd);
    if (!read)
        return std::nullopt;
    if (std::memcmp(head, CompoundFileMagic, sizeof head) == 0)
        throw InputError(path, 0,
                         "is a password-protected (encrypted) workbook or an old Excel .xls file, which this "
                         "program does not read: save it without a password as .xlsx or .ods");
    if (std::memcmp(head, "PK\x03\x04", 4) != 0 && std::memcmp(head, "PK\x05\x06", 4) != 0)
        return std::nullopt;
    ZipArchive zip(path, path);
    if (zip.contains("[Content_Types].xml") && zip.contains("xl/workbook.xml"))
        return Kind::Xlsx;
    if (zip.contains("mimetype")) {
        const std::string type = zip.readSmall("mimetype", 256);
        if (type == OdsMimeType || type == std::string(OdsMimeType) + "-template")
            return Kind::Ods;
        if (type.rfind("application/vnd.oasis.opendocument.", 0) == 0)
            throw InputError(path, 0, "is an OpenDocument file but no spreadsheet (" + type + ")");
    }
    throw InputError(path, 0, "is a ZIP archive but no spreadsheet (.xlsx or .ods)");
}

struct SpreadsheetTable::Impl {
    ZipArchive zip;
    std::unique_ptr<Workbook> book;
    SheetRows rows;
    std::string sheet;
    std::vector<std::string> headers;
    std::int64_t dataFrom = 1; // the used range's first data row

    Impl(const std::string& path, Kind kind, const Options& options)
        : zip(path, path)
        , book(kind == Kind::Xlsx ? std::unique_ptr<Workbook>(new XlsxBook(zip))
                                  : std::unique_ptr<Workbook>(new OdsBook(zip)))
        , rows(path, zip.bound(),
               kind == Kind::Xlsx ? std::optional<DecimalMark>(DecimalMark::Point) : std::nullopt) {
        if (!book->read(options.sheet, rows)) {
            std::string known;
            const std::vector<std::string>& names = book->sheetNames();
            for (std::size_t i = 0; i < names.size(); ++i)
                known += (i > 0 ? ", " : "") + std::to_string(i + 1) + " \"" + names[i] + "\"";
            throw InputError(path, 0, "no sheet \"" + options.sheet + "\" (the sheets: " + known + ")");
        }
        const std::vector<std::string>& names = book->sheetNames();
        const long number = sheetNumber(options.sheet);
        for (std::size_t i = 0; i < names.size() && sheet.empty(); ++i)
            if (names[i] == options.sheet)
                sheet = names[i];
        if (sheet.empty())
            sheet = options.sheet.empty() ? names.front() : names[std::size_t(number - 1)];
        rows.finish();
        if (rows.empty())
            throw InputError(path, 0, "sheet \"" + sheet + "\" has no cells to print (it is empty)");
        if (rows.columns() > std::numeric_limits<std::int32_t>::max() ||
            rows.rows() > std::numeric_limits<std::int32_t>::max())
            throw InputError(path, 0,
                             "sheet \"" + sheet + "\" has more rows or columns than a report can hold");
        if (options.header == Header::FirstRow) {
            for (const std::string& text : rows.row(0))
                headers.push_back(utf8::repaired(text));
        } else {
            dataFrom = 0;
            for (std::int64_t c = 0; c < rows.columns(); ++c)
                headers.push_back("Column " + std::to_string(c + 1));
        }
    }

    std::size_t checked(std::int32_t column) const {
        if (column < 0 || std::size_t(column) >= headers.size())
            throw failures::indexOutOfRange("column", column, std::int64_t(headers.size()));
        return std::size_t(column);
    }
};

SpreadsheetTable::SpreadsheetTable(const std::string& path, Kind kind, const Options& options)
    : impl_(std::make_unique<Impl>(path, kind, options)) {}
SpreadsheetTable::~SpreadsheetTable() = default;

const std::string& SpreadsheetTable::sheetName() const {
    return impl_->sheet;
}

std::int32_t SpreadsheetTable::columnCount() const {
    return std::int32_t(impl_->headers.size());
}

const std::string& SpreadsheetTable::header(std::int32_t column) const {
    return impl_->headers[impl_->checked(column)];
}

std::int32_t SpreadsheetTable::rowCount() const {
    return std::int32_t(impl_->rows.rows() - impl_->dataFrom);
}

bool SpreadsheetTable::numeric(std::int32_t column) const {
    return impl_->rows.numeric(std::int64_t(impl_->checked(column)), impl_->dataFrom);
}

DecimalMark SpreadsheetTable::decimalMark(std::int32_t column) const {
    return impl_->rows.decimalMark(std::int64_t(impl_->checked(column)));
}

const std::vector<std::string>& SpreadsheetTable::row(std::int32_t row) {
    if (row < 0 || row >= rowCount())
        throw failures::indexOutOfRange("row", row, rowCount());
    return impl_->rows.row(std::int64_t(row) + impl_->dataFrom);
}

std::string SpreadsheetTable::firstLeftOutControl(const std::vector<std::int32_t>& columns) const {
    return impl_->rows.firstLeftOutControl(columns);
}

} // namespace zp::table
