#include "table/CsvTable.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"
#include "table/InputError.h"
#include "table/NumberText.h"
#include "table/RepairWarning.h"

namespace zp::table {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Bytes the index pass reads at a time; the separator is detected from the first line's part
// in the first of them.
constexpr std::size_t ChunkBytes = std::size_t(1) << 20;

CsvTable::IndexedHookForTesting indexedHook = nullptr;

// RFC 4180 keeps blanks around fields; libcsv trims them unless told that nothing is a blank.
int noBlanks(unsigned char) { return 0; }

bool isTerminator(char c) { return c == '\n' || c == '\r'; }

// A libcsv parser that frees itself.
class Parser final {
public:
    explicit Parser(char separator) {
        if (csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI) != 0)
            throw std::bad_alloc();
        csv_set_delim(&p_, static_cast<unsigned char>(separator));
        csv_set_space_func(&p_, noBlanks);
    }
    ~Parser() { csv_free(&p_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    csv_parser* get() { return &p_; }

private:
    csv_parser p_{};
};

// The file, open read-only, and what it was when opened: another process may truncate or
// rewrite it while we print, and reads tell that apart from the file we indexed.
class InputFile final {
public:
    explicit InputFile(const std::string& path)
        : path_(path)
        , fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw InputError(path, 0, std::strerror(errno));
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int e = errno;
            ::close(fd_);
            throw InputError(path, 0,
                             S_ISDIR(st.st_mode) ? "is a folder"
                             : e                 ? std::strerror(e)
                                                 : "not a regular file");
        }
        size_ = static_cast<std::size_t>(st.st_size);
        modified_ = st.st_mtim;
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::size_t size() const { return size_; }

    // Fills to with length bytes from offset; false when the file ends before.
    bool read(char* to, std::size_t length, std::uint64_t offset) const {
        for (std::size_t done = 0; done < length;) {
            const ssize_t n = ::pread(fd_, to + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw InputError(path_, 0, std::strerror(errno));
            if (n == 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }

    // The same size and modification time as when opened. A rewrite within the file system's
    // time step to the same size passes; the row parse still catches most of those.
    bool unchanged() const {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 && std::size_t(st.st_size) == size_ &&
               st.st_mtim.tv_sec == modified_.tv_sec && st.st_mtim.tv_nsec == modified_.tv_nsec;
    }

private:
    std::string path_;
    int fd_;
    std::size_t size_ = 0;
    timespec modified_{};
};

std::string plural(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

struct CsvTable::Impl {
    std::string path;
    InputFile file;
    char separator = ',';
    Header headerMode = Header::FirstRow;
    std::vector<std::string> headers;
    std::vector<std::uint64_t> rowStarts; // data rows only
    std::vector<char> numericSeen;        // per column: every non-empty cell a number so far
    std::vector<char> numberSeen;         // per column: at least one number
    std::vector<std::string> warnings;

    // The read-through's state, used by the callbacks.
    struct Scan {
        Impl* self = nullptr;
        std::int64_t rowsEnded = 0; // the header row included
        std::size_t field = 0;      // fields so far in the current row
        bool invalidUtf8 = false;
        std::int64_t line = 1; // where the current row starts
        std::int64_t tooLong = 0, tooLongFirstLine = 0;
        std::size_t tooLongFields = 0;
        RepairWarning repaired;
        std::vector<std::string> firstRow;
    } scan;

    // The row being read back.
    std::int32_t cachedRow = 0;
    std::vector<std::string> cells;
    std::size_t cellCount = 0;
    std::size_t rowEnds = 0;
    std::string rowBytes;
    std::optional<Parser> reader;

    Impl(const std::string& p, const Options& options)
        : path(p)
        , file(p)
        , headerMode(options.header) {
        std::vector<char> chunk(std::min(ChunkBytes, file.size()));
        if (!file.read(chunk.data(), chunk.size(), 0))
            throw changed();
        const std::string_view first(chunk.data(), chunk.size());
        const std::size_t begin =
            first.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
        const std::string_view body = first.substr(begin);
        separator = options.separator
                        ? *options.separator
                        : detectSeparator(path, body.substr(0, std::min(body.find('\n'), body.size())));
        readThrough(chunk, begin);
        if (!file.unchanged())
            throw changed();
        reader.emplace(separator);
        if (indexedHook)
            indexedHook(path);
    }

    Failure changed() const {
        return Failure(static_cast<std::int32_t>(ErrorNumber::InternalError),
                       "Internal error: " + path + " changed while it was being printed");
    }

    std::int32_t columns() const { return static_cast<std::int32_t>(headers.size()); }

    std::size_t columnsKnown() const {
        return scan.rowsEnded == 0 ? std::numeric_limits<std::size_t>::max() : headers.size();
    }

    static void onField(void* text, std::size_t length, void* data) {
        Scan& s = *static_cast<Scan*>(data);
        const std::string_view field(static_cast<const char*>(text), text ? length : 0);
        if (!s.invalidUtf8 && !utf8::isValid(field))
            s.invalidUtf8 = true;
        Impl& t = *s.self;
        const std::size_t c = s.field++;
        if (s.rowsEnded == 0) {
            s.firstRow.emplace_back(field);
            if (t.headerMode == Header::FirstRow)
                return;
        }
        if (c >= t.columnsKnown())
            return;
        if (c >= t.numericSeen.size()) {
            t.numericSeen.resize(c + 1, 1);
            t.numberSeen.resize(c + 1, 0);
        }
        if (!field.empty() && t.numericSeen[c]) {
            if (isNumberText(field))
                t.numberSeen[c] = 1;
            else
                t.numericSeen[c] = 0;
        }
    }

    static void onRowEnd(int, void* data) {
        Scan& s = *static_cast<Scan*>(data);
        Impl& t = *s.self;
        if (s.rowsEnded == 0) {
            t.headers.clear();
            for (std::size_t c = 0; c < s.firstRow.size(); ++c)
                t.headers.push_back(t.headerMode == Header::FirstRow ? utf8::repaired(s.firstRow[c])
                                                                     : "Column " + std::to_string(c + 1));
        } else if (s.field > t.headers.size()) {
            if (s.tooLong++ == 0) {
                s.tooLongFirstLine = s.line;
                s.tooLongFields = s.field;
            }
        }
        if (s.invalidUtf8)
            s.repaired.note(s.line);
        s.invalidUtf8 = false;
        s.field = 0;
        ++s.rowsEnded;
    }

    void failParse(csv_parser* p, std::int64_t line, bool atEnd) {
        switch (csv_error(p)) {
        case CSV_ENOMEM:
        case CSV_ETOOBIG:
            throw std::bad_alloc();
        default:
            break;
        }
        if (atEnd)
            throw InputError(path, line, "unterminated quoted field: its closing quote is missing");
        throw InputError(
            path, line,
            "malformed quotes: a field with quotes must be quoted whole, each quote inside it doubled");
    }

    // chunk holds the file's first bytes; the rest is read into it as the parse goes on.
    void readThrough(std::vector<char>& chunk, std::size_t begin) {
        Parser parser(separator);
        scan.self = this;
        std::uint64_t chunkAt = 0; // where in the file chunk starts
        std::size_t chunkLength = chunk.size();
        std::size_t pos = begin;
        std::uint64_t rowStart = begin;
        std::int64_t line = 1;
        bool rowOpen = false;   // bytes of a row fed since the last row ended
        bool crPending = false; // a CR ended the last piece: a line unless an LF follows
        for (;;) {
            const std::string_view bytes(chunk.data(), chunkLength);
            while (pos < bytes.size()) {
                if (crPending && bytes[pos] != '\n')
                    ++line;
                crPending = false;
                std::size_t end = pos;
                while (end < bytes.size() && !isTerminator(bytes[end]))
                    ++end;
                const bool terminated = end < bytes.size();
                const std::size_t next = terminated ? end + 1 : end;
                if (!rowOpen && end > pos) {
                    rowOpen = true;
                    scan.line = line;
                }
                const std::int64_t before = scan.rowsEnded;
                const std::size_t length = next - pos;
                if (csv_parse(parser.get(), bytes.data() + pos, length, onField, onRowEnd, &scan) != length)
                    failParse(parser.get(), line, false);
                if (terminated) {
                    if (bytes[end] == '\n')
                        ++line;
                    else
                        crPending = true;
                }
                if (scan.rowsEnded != before) {
                    record(before, rowStart);
                    rowStart = chunkAt + next;
                    rowOpen = false;
                } else if (!rowOpen) {
                    rowStart = chunkAt + next;
                }
                pos = next;
            }
            chunkAt += chunkLength;
            if (chunkAt >= file.size())
                break;
            chunkLength = std::min<std::uint64_t>(chunk.size(), file.size() - chunkAt);
            if (!file.read(chunk.data(), chunkLength, chunkAt))
                throw changed();
            pos = 0;
        }
        const std::int64_t before = scan.rowsEnded;
        if (csv_fini(parser.get(), onField, onRowEnd, &scan) != 0)
            failParse(parser.get(), scan.line, true);
        if (scan.rowsEnded != before)
            record(before, rowStart);

        if (scan.rowsEnded == 0)
            throw InputError(path, 0, "no rows to print (the file is empty)");
        if (scan.tooLong > 0)
            throw InputError(
                path, scan.tooLongFirstLine,
                "row has " + plural(std::int64_t(scan.tooLongFields), "field", "fields") +
                    ", the first row " + plural(std::int64_t(headers.size()), "field", "fields") + " (" +
                    plural(scan.tooLong, "row", "rows") + " with too many fields, the first here)");
        if (!scan.repaired.empty())
            warnings.push_back(scan.repaired.text(path, RepairWarning::Unit::Line));
        numericSeen.resize(headers.size(), 1);
        numberSeen.resize(headers.size(), 0);
        cells.resize(headers.size());
    }

    void record(std::int64_t rowIndex, std::size_t start) {
        if (rowIndex == 0 && headerMode == Header::FirstRow)
            return;
        if (rowStarts.size() >= std::size_t(std::numeric_limits<std::int32_t>::max()))
            throw InputError(path, scan.line, "more rows than a report can hold");
        rowStarts.push_back(start);
    }

    static void onCell(void* text, std::size_t length, void* data) {
        Impl& t = *static_cast<Impl*>(data);
        if (t.cellCount < t.cells.size())
            t.cells[t.cellCount].assign(static_cast<const char*>(text), text ? length : 0);
        ++t.cellCount;
    }
    static void onCellRowEnd(int, void* data) { ++static_cast<Impl*>(data)->rowEnds; }

    const std::vector<std::string>& read(std::int32_t r) {
        if (r < 1 || r > std::int32_t(rowStarts.size()))
            throw failures::indexOutOfRange("row", r, std::int64_t(rowStarts.size()));
        if (r == cachedRow)
            return cells;
        cachedRow = 0;
        const std::uint64_t start = rowStarts[std::size_t(r) - 1];
        const std::uint64_t end = std::size_t(r) < rowStarts.size() ? rowStarts[std::size_t(r)] : file.size();
        const std::size_t length = std::size_t(end - start);
        rowBytes.resize(length);
        if (!file.unchanged() || !file.read(rowBytes.data(), length, start))
            throw changed();
        cellCount = 0;
        rowEnds = 0;
        csv_parser* p = reader->get();
        // The index pass found one row of at most columnCount() fields in these bytes; anything
        // else is a file rewritten since.
        if (csv_parse(p, rowBytes.data(), length, onCell, onCellRowEnd, this) != length ||
            csv_fini(p, onCell, onCellRowEnd, this) != 0 || rowEnds != 1 || cellCount > cells.size()) {
            reader.emplace(separator); // one left mid-field would spoil the next row
            throw changed();
        }
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c >= cellCount)
                cells[c].clear();
            else if (!utf8::isValid(cells[c]))
                cells[c] = utf8::repaired(cells[c]);
        }
        cachedRow = r;
        return cells;
    }
};

CsvTable::CsvTable(const std::string& path, const Options& options)
    : impl_(std::make_unique<Impl>(path, options)) {}
CsvTable::~CsvTable() = default;

void CsvTable::setIndexedHookForTesting(IndexedHookForTesting hook) { indexedHook = hook; }

char CsvTable::separator() const { return impl_->separator; }
const std::vector<std::string>& CsvTable::warnings() const { return impl_->warnings; }

char CsvTable::detectSeparator(const std::string& path, std::string_view firstLine) {
    const auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               std::equal(suffix.rbegin(), suffix.rend(), path.rbegin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
               });
    };
    if (endsWith(".tsv") || endsWith(".tab"))
        return '\t';
    constexpr std::array<char, 4> candidates{',', ';', '\t', '|'};
    char best = ',';
    std::ptrdiff_t bestCount = 0;
    for (const char c : candidates) {
        const std::ptrdiff_t n = std::count(firstLine.begin(), firstLine.end(), c);
        if (n > bestCount) {
            best = c;
            bestCount = n;
        }
    }
    return best;
}

std::int32_t CsvTable::columnCount() const { return impl_->columns(); }

const std::string& CsvTable::header(std::int32_t column) const {
    if (column < 1 || column > impl_->columns())
        throw failures::indexOutOfRange("column", column, impl_->columns());
    return impl_->headers[std::size_t(column) - 1];
}

std::int32_t CsvTable::rowCount() const { return static_cast<std::int32_t>(impl_->rowStarts.size()); }

bool CsvTable::numeric(std::int32_t column) const {
    if (column < 1 || column > impl_->columns())
        throw failures::indexOutOfRange("column", column, impl_->columns());
    const std::size_t c = std::size_t(column) - 1;
    return impl_->numericSeen[c] && impl_->numberSeen[c];
}

const std::vector<std::string>& CsvTable::row(std::int32_t row) { return impl_->read(row); }

} // namespace zp::table
