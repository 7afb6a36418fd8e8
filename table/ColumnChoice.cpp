#include "table/ColumnChoice.h"

#include "table/OptionSpelling.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace zp::table {

namespace {

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// "3", "3-5" or "3-" as columns from 0, last included; nullopt when the item is no such text.
std::optional<std::pair<std::int64_t, std::int64_t>> numbersOf(const QString& item, std::int64_t columns) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,10})(?:(-)(\\d{1,10})?)?$"));
    const QRegularExpressionMatch m = form.match(item);
    if (!m.hasMatch())
        return std::nullopt;
    const std::int64_t first = m.captured(1).toLongLong();
    const std::int64_t last = m.captured(2).isEmpty()   ? first
                              : m.captured(3).isEmpty() ? columns
                                                        : m.captured(3).toLongLong();
    return std::pair(first - 1, last - 1);
}

} // namespace

std::vector<std::int32_t> ColumnChoice::chosen(const QString& list, const TableSource& source) {
    const std::int32_t columns = source.columnCount();
    std::unordered_map<std::string, std::int32_t> byName;
    for (std::int32_t c = columns - 1; c >= 0; --c)
        byName[source.header(c)] = c;
    std::vector<bool> listed(std::size_t(columns), false);
    std::vector<std::int32_t> chosen;
    const auto take = [&](std::int32_t column, const std::string& item) {
        if (listed[std::size_t(column)])
            throw BadList("--columns: \"" + item + "\" is listed twice" +
                          (item == source.header(column) ? std::string()
                                                         : " (column " + std::to_string(column + 1) + ")"));
        listed[std::size_t(column)] = true;
        chosen.push_back(column);
    };
    for (const QString& spelled : list.split(QLatin1Char(','))) {
        const QString item = spelled.trimmed();
        const std::string name = utf8(item);
        if (const auto named = byName.find(name); named != byName.end()) {
            take(named->second, name);
            continue;
        }
        if (item.isEmpty())
            throw BadList("--columns: an empty item names no column (a comma too many?)");
        if (const auto range = numbersOf(item, columns)) {
            const auto [first, last] = *range;
            if (first < 0 || first >= columns || last >= columns)
                throw BadList("--columns " + name + ": the table has " + std::to_string(columns) +
                              (columns == 1 ? " column" : " columns") + ", numbered from 1");
            if (last < first)
                throw BadList("--columns " + name + ": the last column comes before the first");
            for (std::int64_t c = first; c <= last; ++c)
                take(std::int32_t(c), name);
            continue;
        }
        QStringList headers;
        for (std::int32_t c = 0; c < columns; ++c) {
            headers << QString::fromStdString(source.header(c));
            if (headers.back().compare(item, Qt::CaseInsensitive) == 0)
                throw BadList("--columns: no column \"" + name + "\", but \"" + source.header(c) +
                              "\" (names differ in case)");
        }
        if (const QString guess = OptionSpelling::nearest(item, headers); !guess.isEmpty())
            throw BadList("--columns: no column \"" + name + "\"; did you mean \"" + utf8(guess) + "\"?");
        throw BadList("--columns: no column \"" + name +
                      "\" (the columns: " + utf8(headers.join(QLatin1String(", "))) + ")");
    }
    return chosen;
}

} // namespace zp::table
