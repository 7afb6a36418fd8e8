#pragma once

#include "table/CsvTable.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <stdexcept>

namespace zp::table {

// The command line's options that say how a CSV file's lines are read (see CsvTable):
// --comment CHAR (lines starting with it hold no row), --skip N (leading lines) and
// --ragged pad|refuse (rows longer than the first).
class InputArguments final {
public:
    // A value an option does not take; the text says which option and what it takes.
    class BadValue final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    QList<QCommandLineOption> options() const;
    // Whether any of them is given: they are for CSV files only.
    bool anySet(const QCommandLineParser& parser) const;
    // Into options, whose separator (if given) the comment character must differ from.
    void read(const QCommandLineParser& parser, CsvTable::Options& options) const;

private:
    QCommandLineOption comment_{
        QStringLiteral("comment"),
        QStringLiteral("Skip the lines of the CSV file that start with this character (\"#\"); a line "
                       "inside a quoted field is no comment."),
        QStringLiteral("char")};
    QCommandLineOption skip_{QStringLiteral("skip"),
                             QStringLiteral("Skip the first n lines of the CSV file, whatever they hold."),
                             QStringLiteral("n")};
    QCommandLineOption ragged_{
        QStringLiteral("ragged"),
        QStringLiteral("Rows with more fields than the first: refuse them (the default), or pad every "
                       "row to the widest, the extra columns named \"Column N\"."),
        QStringLiteral("pad|refuse")};
};

} // namespace zp::table
