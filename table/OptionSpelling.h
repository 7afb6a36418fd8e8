#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

namespace zp::table {

// The command line as getopt_long reads it, before QCommandLineParser does: a long option may be
// shortened to any prefix that names one option only (--out for --output), and an unknown
// option is told with the nearest known one.
class OptionSpelling final {
public:
    struct Result {
        QStringList arguments; // with every long option spelled out
        QString error;         // lower-case, empty when the arguments are fine
    };

    // arguments as main() got them, the program name first.
    static Result spelledOut(const QStringList& arguments, const QList<QCommandLineOption>& options);

    // The known name nearest to name by edit distance, if near enough to be a slip; else empty.
    static QString nearest(const QString& name, const QStringList& known);
};

} // namespace zp::table
