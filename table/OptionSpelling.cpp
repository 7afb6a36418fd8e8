#include "table/OptionSpelling.h"

#include <algorithm>
#include <vector>

namespace zp::table {

namespace {

// Levenshtein distance in a single row: after round i, row[j] is the cost of turning the first i
// letters of a into the first j of b. diagonal keeps the previous round's value for j - 1, which
// the loop has already overwritten.
int editDistance(const QString& a, const QString& b) {
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[std::size_t(j)];
            row[std::size_t(j)] =
                std::min({up + 1, row[std::size_t(j) - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

struct Known {
    QStringList longNames;
    QString shortNames;    // letters
    QStringList withValue; // names (long and short) that take a value
};

Known knownOf(const QList<QCommandLineOption>& options) {
    Known k;
    for (const QCommandLineOption& o : options)
        for (const QString& name : o.names()) {
            // Length alone tells the two kinds apart, so a one-letter name is never matched as a
            // long option.
            if (name.size() == 1)
                k.shortNames += name;
            else
                k.longNames << name;
            if (!o.valueName().isEmpty())
                k.withValue << name;
        }
    return k;
}

} // namespace

QString OptionSpelling::nearest(const QString& name, const QStringList& known) {
    QString best;
    int bestDistance = std::max<int>(2, int(name.size()) / 3) + 1;
    for (const QString& candidate : known) {
        const int d = editDistance(name, candidate);
        // A name all of whose letters differ ("z" for "a") is no slip.
        if (d < bestDistance && d < std::max(name.size(), candidate.size())) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

OptionSpelling::Result OptionSpelling::spelledOut(const QStringList& arguments,
                                                  const QList<QCommandLineOption>& options) {
    const Known known = knownOf(options);
    Result result;
    result.arguments = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--")) { // the rest are files, whatever they look like
            result.arguments += arguments.mid(i);
            break;
        }
        if (arg.startsWith(QLatin1String("--"))) {
            const qsizetype equals = arg.indexOf(QLatin1Char('='));
            const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
            QString full = name;
            // An exact name wins even when it is also the start of a longer one.
            if (!known.longNames.contains(name)) {
                QStringList matches;
                for (const QString& candidate : known.longNames)
                    if (!name.isEmpty() && candidate.startsWith(name))
                        matches << candidate;
                if (matches.size() > 1) {
                    result.error = QStringLiteral("option --%1 is ambiguous: it could be --%2")
                                       .arg(name, matches.join(QLatin1String(" or --")));
                    return result;
                }
                if (matches.isEmpty()) {
                    const QString guess = nearest(name, known.longNames);
                    result.error =
                        QStringLiteral("unknown option --%1").arg(name) +
                        (guess.isEmpty() ? QString() : QStringLiteral("; did you mean --%1?").arg(guess));
                    return result;
                }
                full = matches.front();
            }
            // "--out=a" becomes "--output=a" when output is the only match.
            result.arguments << QStringLiteral("--") + full + (equals < 0 ? QString() : arg.mid(equals));
            if (known.withValue.contains(full) && equals < 0) {
                if (i + 1 >= arguments.size()) {
                    result.error = QStringLiteral("option --%1 needs a value").arg(full);
                    return result;
                }
                // Copied unexamined, so a value may itself begin with a dash.
                result.arguments << arguments[++i];
            }
            continue;
        }
        // A lone "-" is no option here and is passed on as a plain argument.
        if (arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
            // Letters may be joined (-lq); a letter that takes a value takes the rest, or the
            // next argument.
            result.arguments << arg;
            for (qsizetype j = 1; j < arg.size(); ++j) {
                const QString letter = arg.mid(j, 1);
                if (!known.shortNames.contains(letter)) {
                    result.error = QStringLiteral("unknown option -%1").arg(letter);
                    return result;
                }
                if (!known.withValue.contains(letter))
                    continue;
                // Nothing follows the letter in "-o", so it takes the next argument; in "-ofile"
                // the value is already within arg.
                if (j + 1 == arg.size()) {
                    if (i + 1 >= arguments.size()) {
                        result.error = QStringLiteral("option -%1 needs a value").arg(letter);
                        return result;
                    }
                    result.arguments << arguments[++i];
                }
                break;
            }
            continue;
        }
        result.arguments << arg;
    }
    return result;
}

} // namespace zp::table
