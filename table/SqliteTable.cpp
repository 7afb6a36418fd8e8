#include "table/SqliteTable.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"
#include "table/ControlCharacters.h"
#include "table/InputError.h"
#include "table/RepairWarning.h"

#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zp::table {

namespace {

// Tells whether what SQLite left unparsed after the first statement is mere filler: after "SELECT
// 1; -- done" it is, after "SELECT 1; SELECT 2" it is not. A block comment left open runs to the
// end of the text and counts as filler too.
bool onlyBlanksAndComments(const char* tail) {
    for (const char* p = tail; *p;) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p)
                p += 2;
        } else {
            return false;
        }
    }
    return true;
}

// How long a database another program has locked is waited for.
constexpr int BusyMilliseconds = 3000;

bool isBusy(int code) {
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// Whether the file is an SQLite database in WAL mode: its header's read and write versions are 2.
bool inWalMode(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; pread then fails on
    // it and the answer is no. Closing any descriptor of a file drops the process's POSIX locks on
    // it, so this has to run before SQLite holds its own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const bool read = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    ::close(fd);
    return read && std::memcmp(header, "SQLite format 3", 16) == 0 && (header[18] == 2 || header[19] == 2);
}

std::int64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : -1;
}

// The path as an SQLite file: URI, every byte that is not plainly a path character escaped, so
// that nothing in the name can become a URI parameter.
std::string fileUri(const std::string& path, const char* parameters) {
    std::string uri = "file:";
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
        if (plain) {
            uri += ch;
        } else {
            // A space, 0x20, becomes %20 and a question mark, 0x3F, becomes %3F; left bare, the
            // question mark would end the path and begin the parameters.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + parameters;
}

// A REAL as %.15g writes it, whatever the locale: 0.1 + 0.2 prints 0.3, not 0.30000000000000004.
std::string realText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

// What a row holds, as a 64-bit FNV-1a hash of each value's type and bytes.
std::uint64_t rowHash(sqlite3_stmt* stmt, int columns) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&](const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    for (int c = 0; c < columns; ++c) {
        const int type = sqlite3_column_type(stmt, c);
        // The type goes in first, so the integer 1 and the real 1.0 hash differently, and a NULL
        // still leaves a mark although it has no bytes.
        mix(&type, sizeof type);
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
            mix(&v, sizeof v);
        } else if (type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(stmt, c);
            mix(&v, sizeof v);
        } else if (type == SQLITE_TEXT) {
            mix(sqlite3_column_text(stmt, c), std::size_t(sqlite3_column_bytes(stmt, c)));
        } else if (type == SQLITE_BLOB) {
            mix(sqlite3_column_blob(stmt, c), std::size_t(sqlite3_column_bytes(stmt, c)));
        }
    }
    return h;
}

} // namespace

struct SqliteTable::Impl {
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    bool inTransaction = false;
    std::vector<std::string> headers;
    std::vector<char> numericSeen, numberSeen;
    // Per column, the row of its first control character: 0 its name, NoControl none.
    static constexpr std::int32_t NoControl = -1;
    std::vector<std::int32_t> controlRows;
    std::int32_t rows = 0;
    std::int32_t position = 0; // the row the statement stands on, 0 before the first
    std::int32_t cached = 0;   // the row cells holds, 0 for none
    std::vector<std::string> cells;
    std::vector<std::string> warnings;
    std::vector<std::uint64_t> hashes; // per row, from the counting run

    ~Impl() {
        // The statement goes first: sqlite3_close_v2 leaves a connection lingering while a
        // statement on it is open. Finalizing or closing null does nothing, so an open that failed
        // early is cleaned up here as well.
        sqlite3_finalize(stmt);
        if (inTransaction)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }

    [[noreturn]] void fail(const std::string& what) {
        // Works from the error last recorded on the connection, so no unrelated SQLite call may
        // come between the failure and this one. Locks are told apart from the rest because
        // TableCommand::run answers InputUnavailable with another exit status than InputError.
        if (sqlite3_errcode(db) == SQLITE_NOMEM)
            throw std::bad_alloc();
        if (isBusy(sqlite3_extended_errcode(db)))
            throw InputUnavailable(path, "another program kept the database locked for " +
                                             std::to_string(BusyMilliseconds / 1000) + " seconds (" +
                                             sqlite3_errmsg(db) + "); try again when it is done");
        throw InputError(path, 0, what + ": " + sqlite3_errmsg(db));
    }

    [[noreturn]] void rowsDiffer(std::int32_t row) const {
        throw InputUnavailable(path, "the query gave other rows when run again (from row " +
                                         std::to_string(row) +
                                         "): a query that uses random() or the time, or a database changed "
                                         "meanwhile, cannot be printed; store its result in a table first");
    }

    // Reading never writes beside the database. A rollback-journal database is read with shared
    // locks on the file itself. A WAL database would need its -shm file, created (and left) or
    // changed by any reader: one whose changes are all in the file (no -wal, or an empty one) is
    // read as immutable, from the file alone; one with changes still in its -wal is refused.
    void openReadOnly() {
        std::string name = path;
        int flags = SQLITE_OPEN_READONLY;
        if (inWalMode(path)) {
            if (sizeOf(path + "-wal") > 0)
                throw InputError(
                    path, 0,
                    "the database has changes in its -wal file that only a writing reader could "
                    "see; close the program that uses it (or checkpoint it), or print from a copy");
            name = fileUri(path, "immutable=1");
            flags |= SQLITE_OPEN_URI;
        }
        if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            if (!db)
                throw std::bad_alloc();
            fail("cannot open the database");
        }
    }

    void open(Source source, const std::string& text) {
        openReadOnly();
        sqlite3_busy_timeout(db, BusyMilliseconds);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // One snapshot for both passes, so the count matches the rows printed.
        if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("cannot read the database");
        inTransaction = true;
        std::string sql = text;
        if (source == Source::Table) {
            requireTable(text);
            sql = "SELECT * FROM " + quotedIdentifier(text);
        }
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size() + 1), &stmt, &tail) != SQLITE_OK)
            fail("the query cannot be run");
        if (!stmt)
            throw InputError(path, 0, "the query is empty");
        if (tail && !onlyBlanksAndComments(tail))
            throw InputError(path, 0, "the query holds more than one statement; give one SELECT");
        if (!sqlite3_stmt_readonly(stmt))
            throw InputError(path, 0,
                             "the query would change the database; only a statement that reads is run");
        const int columns = sqlite3_column_count(stmt);
        if (columns == 0)
            throw InputError(path, 0, "the statement returns no columns; give a SELECT");
        for (int c = 0; c < columns; ++c) {
            const char* name = sqlite3_column_name(stmt, c);
            if (!name)
                throw std::bad_alloc();
            headers.push_back(utf8::repaired(name));
        }
        numericSeen.assign(std::size_t(columns), 1);
        for (const std::string& name : headers)
            controlRows.push_back(controls::firstLeftOut(name) == std::string_view::npos ? NoControl : 0);
        numberSeen.assign(std::size_t(columns), 0);
        cells.resize(std::size_t(columns));
        count();
    }

    // The comparison with the schema is exact in case, although SQL names are not: "orders" does
    // not find a table created as "Orders". The name is bound as a parameter, so quotes in it need
    // no doubling here.
    void requireTable(const std::string& name) {
        sqlite3_stmt* check = nullptr;
        const char* sql = "SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ?1";
        if (sqlite3_prepare_v2(db, sql, -1, &check, nullptr) != SQLITE_OK)
            fail("cannot read the database");
        sqlite3_bind_text(check, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(check);
        sqlite3_finalize(check);
        if (rc == SQLITE_DONE)
            throw InputError(path, 0, "no table or view named \"" + utf8::repaired(name) + "\"");
        if (rc != SQLITE_ROW)
            fail("cannot read the database");
    }

    void count() {
        RepairWarning repaired;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail("the query failed");
            if (rows == std::numeric_limits<std::int32_t>::max())
                throw InputError(path, 0, "more rows than a report can hold");
            ++rows;
            hashes.push_back(rowHash(stmt, int(cells.size())));
            bool invalid = false;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                switch (sqlite3_column_type(stmt, int(c))) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    numberSeen[c] = 1;
                    break;
                case SQLITE_NULL:
                case SQLITE_BLOB:
                    break;
                default: {
                    numericSeen[c] = 0;
                    const std::string_view text(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, int(c))),
                        std::size_t(sqlite3_column_bytes(stmt, int(c))));
                    invalid = invalid || !utf8::isValid(text);
                    if (controlRows[c] == NoControl && controls::firstLeftOut(text) != std::string_view::npos)
                        controlRows[c] = rows;
                }
                }
            }
            if (invalid)
                repaired.note(rows);
        }
        sqlite3_reset(stmt);
        if (!repaired.empty())
            warnings.push_back(repaired.text(path, RepairWarning::Unit::Row, "invalid UTF-8 repaired"));
    }

    std::string text(int c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(stmt, c));
        case SQLITE_FLOAT:
            return realText(sqlite3_column_double(stmt, c));
        case SQLITE_BLOB:
            return std::string("(").append(std::to_string(sqlite3_column_bytes(stmt, c))).append(" bytes)");
        default: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const int n = sqlite3_column_bytes(stmt, c);
            if (!t && sqlite3_errcode(db) == SQLITE_NOMEM)
                throw std::bad_alloc();
            return utf8::repaired(std::string_view(t ? t : "", std::size_t(n)));
        }
        }
    }

    std::size_t checked(std::int32_t column) const {
        if (column < 0 || std::size_t(column) >= headers.size())
            throw failures::indexOutOfRange("column", column, std::int64_t(headers.size()));
        return std::size_t(column);
    }

    // Row r, from 0; position, cached and the messages count rows from 1.
    const std::vector<std::string>& read(std::int32_t r) {
        if (r < 0 || r >= rows)
            throw failures::indexOutOfRange("row", r, rows);
        const std::int32_t number = r + 1;
        if (number == cached)
            return cells;
        cached = 0;
        if (number < position) {
            sqlite3_reset(stmt);
            position = 0;
        }
        // The statement runs again for printing; what it gives must be what was counted.
        while (position < number) {
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW) {
                position = 0;
                sqlite3_reset(stmt);
                if (rc == SQLITE_DONE)
                    rowsDiffer(number);
                fail("the query failed");
            }
            ++position;
            if (rowHash(stmt, int(cells.size())) != hashes[std::size_t(position) - 1]) {
                const std::int32_t differing = position;
                position = 0;
                sqlite3_reset(stmt);
                rowsDiffer(differing);
            }
        }
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = text(int(c));
        cached = number;
        if (number == rows) { // nothing may follow the last counted row
            const int rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            position = 0;
            if (rc == SQLITE_ROW || rc != SQLITE_DONE)
                cached = 0;
            if (rc == SQLITE_ROW)
                rowsDiffer(rows + 1);
            if (rc != SQLITE_DONE)
                fail("the query failed");
        }
        return cells;
    }
};

SqliteTable::SqliteTable(const std::string& path, Source source, const std::string& nameOrQuery)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->open(source, nameOrQuery);
}

// Defaulted here, where Impl is complete, as unique_ptr needs the full type to delete it.
SqliteTable::~SqliteTable() = default;

std::string SqliteTable::contents(const std::string& path) {
    Impl impl;
    impl.path = path;
    impl.openReadOnly();
    sqlite3_busy_timeout(impl.db, BusyMilliseconds);
    const char* sql =
        "SELECT type, name FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE "
        "'sqlite\\_%' ESCAPE '\\' ORDER BY type, name";
    if (sqlite3_prepare_v2(impl.db, sql, -1, &impl.stmt, nullptr) != SQLITE_OK)
        impl.fail("cannot read the database");
    std::string tables, views;
    int rc;
    while ((rc = sqlite3_step(impl.stmt)) == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(impl.stmt, 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(impl.stmt, 1));
        std::string& list = type && std::strcmp(type, "view") == 0 ? views : tables;
        list += (list.empty() ? "" : ", ") + utf8::repaired(name ? name : "");
    }
    if (rc != SQLITE_DONE)
        impl.fail("cannot read the database");
    if (tables.empty() && views.empty())
        return "the database holds no table or view";
    std::string text;
    if (!tables.empty())
        text = "tables: " + tables;
    if (!views.empty())
        text += (text.empty() ? "views: " : "; views: ") + views;
    return text;
}

// The name a"b becomes "a""b", so a quote inside cannot end the identifier.
std::string SqliteTable::quotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::int32_t SqliteTable::columnCount() const {
    return std::int32_t(impl_->headers.size());
}

const std::string& SqliteTable::header(std::int32_t column) const {
    return impl_->headers[impl_->checked(column)];
}

std::int32_t SqliteTable::rowCount() const {
    return impl_->rows;
}

bool SqliteTable::numeric(std::int32_t column) const {
    const std::size_t c = impl_->checked(column);
    return impl_->numericSeen[c] && impl_->numberSeen[c];
}

const std::vector<std::string>& SqliteTable::warnings() const {
    return impl_->warnings;
}

const std::vector<std::string>& SqliteTable::row(std::int32_t row) {
    return impl_->read(row);
}

std::string SqliteTable::firstLeftOutControl(const std::vector<std::int32_t>& columns) const {
    std::int32_t first = Impl::NoControl;
    for (const std::int32_t column : columns)
        if (column >= 0 && column < columnCount())
            if (const std::int32_t row = impl_->controlRows[std::size_t(column)];
                row != Impl::NoControl && (first == Impl::NoControl || row < first))
                first = row;
    if (first == Impl::NoControl)
        return {};
    return first == 0 ? "in the column names" : "in row " + std::to_string(first);
}

} // namespace zp::table
