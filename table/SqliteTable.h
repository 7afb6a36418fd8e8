#pragma once

#include "table/TableSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zp::table {

// The result of one reading statement on an SQLite database, as a table. The database is opened
// read-only and the statement must be one that SQLite itself rates read-only, so nothing can be
// written whatever the text says; nor is any file created or changed beside the database (a WAL
// database with changes still in its -wal file is refused, see openReadOnly). All rows are read
// inside one read transaction: once to count them and see which columns hold only numbers, then
// again row by row as they are asked for, so the result is never held in memory; each row is
// checked against a hash of the counted one. A NULL prints as an empty cell, a REAL as %.15g
// writes it, a blob as its size, invalid UTF-8 repaired with a warning.
//
// A missing table, a statement that writes, is not one statement or returns no columns, and
// SQLite's own errors fail with InputError. A database locked by another program for longer
// than a few seconds, and rows that differ between the two runs, fail with InputUnavailable.
class SqliteTable final : public TableSource {
public:
    enum class Source { Table, Query };

    // Source::Table: every row of the table or view of that name; Query: the statement as given.
    SqliteTable(const std::string& path, Source source, const std::string& nameOrQuery);
    ~SqliteTable() override;
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    // What the database at path holds, for a user to choose from: "tables: a, b; views: v", or
    // that it holds no table or view. SQLite's own tables are left out. Opened as above.
    static std::string contents(const std::string& path);

    // Name as an SQL identifier: in double quotes, each double quote inside doubled.
    static std::string quotedIdentifier(const std::string& name);

    // "file: reason" texts about data that was printed with a repair.
    const std::vector<std::string>& warnings() const;

    // TableSource
    std::int32_t columnCount() const override;
    const std::string& header(std::int32_t column) const override;
    std::int32_t rowCount() const override;
    bool numeric(std::int32_t column) const override;
    DecimalMark decimalMark(std::int32_t) const override { return DecimalMark::Point; }
    const std::vector<std::string>& row(std::int32_t row) override;
    std::string firstLeftOutControl(const std::vector<std::int32_t>& columns) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zp::table
