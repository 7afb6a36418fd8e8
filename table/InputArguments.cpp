#include "table/InputArguments.h"

#include <limits>

namespace zp::table {

QList<QCommandLineOption> InputArguments::options() const {
    return {comment_, skip_, ragged_};
}

bool InputArguments::anySet(const QCommandLineParser& parser) const {
    return parser.isSet(comment_) || parser.isSet(skip_) || parser.isSet(ragged_);
}

void InputArguments::read(const QCommandLineParser& parser, CsvTable::Options& options) const {
    if (parser.isSet(comment_)) {
        const QByteArray c = parser.value(comment_).toUtf8();
        if (c.size() != 1 || c[0] == '"' || c[0] == '\n' || c[0] == '\r')
            throw BadValue("--comment takes one character other than a quote or a line break");
        if (options.separator && *options.separator == c[0])
            throw BadValue("--comment and --separator take different characters");
        options.skipped.comment = c[0];
    }
    if (parser.isSet(skip_)) {
        bool ok = false;
        const qlonglong n = parser.value(skip_).toLongLong(&ok);
        if (!ok || n < 0 || parser.value(skip_).startsWith(QLatin1Char('+')))
            throw BadValue("--skip takes a number of lines, 0 or more");
        options.skipped.leadingLines = std::int64_t(n);
    }
    if (parser.isSet(ragged_)) {
        const QString value = parser.value(ragged_);
        if (value == QLatin1String("pad"))
            options.ragged = CsvTable::Ragged::Pad;
        else if (value == QLatin1String("refuse"))
            options.ragged = CsvTable::Ragged::Refuse;
        else
            throw BadValue("--ragged takes pad or refuse, not \"" + value.toStdString() + "\"");
    }
}

} // namespace zp::table
