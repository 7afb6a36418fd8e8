#pragma once

#include "platform/core/PaperSpec.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>
#include <QList>
#include <QString>
#include <ZorvanePrint/ReportOptions.h>
#include <optional>
#include <stdexcept>

namespace zp::table {

// The command line's options that shape the report (see ReportOptions): --header-every-page,
// --page-of, --pages FIRST-LAST (also N and N-), --footer-left TEXT and --footer-right TEXT, in
// whose texts %d is the date and %t the time of printing in the user's locale's short form, %f
// the source's name (the CSV file's name, the SQLite table's, or the database file's for a query)
// and %% a percent sign; any other % stays as it is; --fit page|natural|N (the columns scaled to
// the page, at their measured widths on as many pages across as they take, or scaled to at most N
// pages across), with --repeat-columns K and --page-order down|across for the two others. --wrap
// wraps the cells' texts and captions (TextOverflow::Wrap) and --max-lines N (N >= 1, only with
// --wrap) shows at most N lines a cell. The page: --paper NAME (the built-in printers' paper, one
// of NamedPapers) and --font-size PT (the row font, ReportOptions::fontSize). Without them the
// report is the default one.
class ReportArguments final {
public:
    // A value an option does not take; the text says which option and what it takes.
    class BadValue final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    QList<QCommandLineOption> options() const;
    ReportOptions read(const QCommandLineParser& parser, const QString& sourceName,
                       const QDateTime& now) const;
    // The paper --paper names; none without it (the printer's own).
    std::optional<PaperSpec> paper(const QCommandLineParser& parser) const;

    // "%d", "%t", "%f" and "%%" replaced as above.
    static QString expanded(const QString& text, const QString& sourceName, const QDateTime& now);

private:
    // --fit, --repeat-columns and --page-order.
    void readWidth(const QCommandLineParser& parser, ReportOptions& options) const;

    QCommandLineOption headerEveryPage_{
        QStringLiteral("header-every-page"),
        QStringLiteral("Repeat the header band with the column captions on every page.")};
    QCommandLineOption pageOf_{QStringLiteral("page-of"),
                               QStringLiteral("Number the pages \"Page N of M\".")};
    QCommandLineOption pages_{
        QStringLiteral("pages"),
        QStringLiteral("Print only these pages of the report: FIRST-LAST, N, or N- to the end; "
                       "footers keep the whole report's page numbers."),
        QStringLiteral("range")};
    QCommandLineOption footerLeft_{
        QStringLiteral("footer-left"),
        QStringLiteral("Text at the left of every footer: %d date, %t time, %f file or table "
                       "name, %% a percent sign. Shortened with \"...\" if long."),
        QStringLiteral("text")};
    QCommandLineOption footerRight_{
        QStringLiteral("footer-right"),
        QStringLiteral("Text at the right of every footer, with the same % codes."), QStringLiteral("text")};
    // A table wider than a page.
    QCommandLineOption fit_{
        QStringLiteral("fit"),
        QStringLiteral("page: scale the columns to the page's width (the default); natural: keep their "
                       "measured widths and continue the columns that do not fit on further pages; N: scale "
                       "the table, font too (not below 6 points), to at most N pages across."),
        QStringLiteral("how")};
    QCommandLineOption repeatColumns_{
        QStringLiteral("repeat-columns"),
        QStringLiteral("With --fit natural or N: print the first K columns at the left of every page "
                       "across (as many of them as take half a page at most)."),
        QStringLiteral("K")};
    QCommandLineOption pageOrder_{
        QStringLiteral("page-order"),
        QStringLiteral("With --fit natural or N: down (every row of the first columns, then the next "
                       "columns; the default) or across (every page across of the first rows, then the "
                       "next rows)."),
        QStringLiteral("order")};
    // Wrapped cells.
    QCommandLineOption wrap_{
        QStringLiteral("wrap"),
        QStringLiteral("Wrap long texts onto more lines, each row as tall as its tallest "
                       "cell, instead of shortening them with \"...\".")};
    QCommandLineOption maxLines_{
        QStringLiteral("max-lines"),
        QStringLiteral(
            "With --wrap: at most N lines a cell, the last ending in \"...\" where the text goes on."),
        QStringLiteral("N")};
    QCommandLineOption paper_{
        QStringLiteral("paper"),
        QStringLiteral("Paper: a4, letter, legal, a3 or a5 (default: the printer's; Save as PDF's is Letter "
                       "where the locale measures in inches, else A4)."),
        QStringLiteral("name")};
    QCommandLineOption fontSize_{
        QStringLiteral("font-size"),
        QStringLiteral("Size of the rows' font in points, 4 to 72 (default 10); captions and the footer "
                       "follow it, the title is 12 points or this size where larger."),
        QStringLiteral("pt")};
};

} // namespace zp::table
