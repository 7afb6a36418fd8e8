#include "table/SqliteTable.h"

#include <sqlite3.h>

#include <limits>
#include <new>

#include "platform/core/CellValue.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"
#include "table/InputError.h"
#include "table/RepairWarning.h"

namespace zp::table {

namespace {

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

} // namespace

struct SqliteTable::Impl {
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    bool inTransaction = false;
    std::vector<std::string> headers;
    std::vector<char> numericSeen, numberSeen;
    std::int32_t rows = 0;
    std::int32_t position = 0; // the row the statement stands on, 0 before the first
    std::vector<std::string> cells;
    std::vector<std::string> warnings;

    ~Impl() {
        sqlite3_finalize(stmt);
        if (inTransaction)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }

    [[noreturn]] void fail(const std::string& what) {
        if (sqlite3_errcode(db) == SQLITE_NOMEM)
            throw std::bad_alloc();
        throw InputError(path, 0, what + ": " + sqlite3_errmsg(db));
    }

    void open(Source source, const std::string& text) {
        // Read-only and no URI names: the path is a file, whatever it looks like.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            if (!db)
                throw std::bad_alloc();
            fail("cannot open the database");
        }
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
        numberSeen.assign(std::size_t(columns), 0);
        cells.resize(std::size_t(columns));
        count();
    }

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
                default:
                    numericSeen[c] = 0;
                    invalid = invalid || !utf8::isValid(std::string_view(
                                             reinterpret_cast<const char*>(sqlite3_column_text(stmt, int(c))),
                                             std::size_t(sqlite3_column_bytes(stmt, int(c)))));
                }
            }
            if (invalid)
                repaired.note(rows);
        }
        sqlite3_reset(stmt);
        if (!repaired.empty())
            warnings.push_back(repaired.text(path, RepairWarning::Unit::Row));
    }

    std::string text(int c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(stmt, c));
        case SQLITE_FLOAT:
            return CellValue::number(sqlite3_column_double(stmt, c)).toText();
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

    const std::vector<std::string>& read(std::int32_t r) {
        if (r < 1 || r > rows)
            throw failures::indexOutOfRange("row", r, rows);
        if (r == position)
            return cells;
        if (r < position) {
            sqlite3_reset(stmt);
            position = 0;
        }
        while (position < r) {
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW) {
                position = 0;
                sqlite3_reset(stmt);
                throw Failure(
                    static_cast<std::int32_t>(ErrorNumber::InternalError),
                    "Internal error: reading " + path + " failed: " +
                        (rc == SQLITE_DONE ? std::string("fewer rows than counted") : sqlite3_errmsg(db)));
            }
            ++position;
        }
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = text(int(c));
        return cells;
    }
};

SqliteTable::SqliteTable(const std::string& path, Source source, const std::string& nameOrQuery)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->open(source, nameOrQuery);
}

SqliteTable::~SqliteTable() = default;

std::string SqliteTable::quotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::int32_t SqliteTable::columnCount() const { return std::int32_t(impl_->headers.size()); }

const std::string& SqliteTable::header(std::int32_t column) const {
    if (column < 1 || column > columnCount())
        throw failures::indexOutOfRange("column", column, columnCount());
    return impl_->headers[std::size_t(column) - 1];
}

std::int32_t SqliteTable::rowCount() const { return impl_->rows; }

bool SqliteTable::numeric(std::int32_t column) const {
    if (column < 1 || column > columnCount())
        throw failures::indexOutOfRange("column", column, columnCount());
    return impl_->numericSeen[std::size_t(column) - 1] && impl_->numberSeen[std::size_t(column) - 1];
}

const std::vector<std::string>& SqliteTable::warnings() const { return impl_->warnings; }

const std::vector<std::string>& SqliteTable::row(std::int32_t row) { return impl_->read(row); }

} // namespace zp::table
