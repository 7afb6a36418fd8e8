#include "table/ReportArguments.h"

#include <QLocale>

namespace zp::table {

namespace {

// A whole number from least on, as the option takes it.
int wholeNumber(const QString& text, int least, const std::string& refusal) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < least || text.startsWith(QLatin1Char('+')))
        throw ReportArguments::BadValue(refusal + ", not \"" + text.toStdString() + "\"");
    return n;
}

// A page number from 1.
int pageNumber(const QString& text) {
    return wholeNumber(text, 1, "--pages takes FIRST-LAST, N or N- with page numbers from 1");
}

} // namespace

QList<QCommandLineOption> ReportArguments::options() const {
    return {headerEveryPage_, pageOf_,    pages_, footerLeft_, footerRight_, fit_,
            repeatColumns_,   pageOrder_, wrap_,  maxLines_,   paper_,       fontSize_};
}

ReportOptions ReportArguments::read(const QCommandLineParser& parser, const QString& sourceName,
                                    const QDateTime& now) const {
    ReportOptions options;
    if (parser.isSet(headerEveryPage_))
        options.headerBand = ReportOptions::HeaderBand::EveryPage;
    if (parser.isSet(pageOf_))
        options.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
    if (parser.isSet(pages_)) {
        const QString range = parser.value(pages_).trimmed();
        const qsizetype dash = range.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            options.fromPage = options.toPage = pageNumber(range);
        } else {
            options.fromPage = pageNumber(range.left(dash));
            const QString last = range.mid(dash + 1);
            options.toPage = last.isEmpty() ? 0 : pageNumber(last);
            if (options.toPage != 0 && options.toPage < options.fromPage)
                throw BadValue("--pages " + range.toStdString() + ": the last page comes before the first");
        }
    }
    if (parser.isSet(footerLeft_))
        options.footerLeft = expanded(parser.value(footerLeft_), sourceName, now);
    if (parser.isSet(footerRight_))
        options.footerRight = expanded(parser.value(footerRight_), sourceName, now);
    readWidth(parser, options);
    if (parser.isSet(wrap_))
        options.textOverflow = ReportOptions::TextOverflow::Wrap;
    if (parser.isSet(maxLines_)) {
        const QString text = parser.value(maxLines_).trimmed();
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 1 || text.startsWith(QLatin1Char('+')))
            throw BadValue("--max-lines takes a number of lines from 1, not \"" + text.toStdString() + "\"");
        if (!parser.isSet(wrap_))
            throw BadValue("--max-lines needs --wrap");
        options.maxLines = n;
    }
    if (parser.isSet(fontSize_)) {
        const QString text = parser.value(fontSize_).trimmed();
        bool ok = false;
        const double points = QLocale::c().toDouble(text, &ok);
        if (!ok || !(points >= ReportOptions::MinFontSize && points <= ReportOptions::MaxFontSize))
            throw BadValue("--font-size takes a size in points from " +
                           QString::number(ReportOptions::MinFontSize).toStdString() + " to " +
                           QString::number(ReportOptions::MaxFontSize).toStdString() + ", not \"" +
                           text.toStdString() + "\"");
        options.fontSize = points;
    }
    return options;
}

void ReportArguments::readWidth(const QCommandLineParser& parser, ReportOptions& options) const {
    if (parser.isSet(fit_)) {
        const QString fit = parser.value(fit_).trimmed();
        if (fit == QLatin1String("page")) {
            options.width = ReportOptions::Width::FitPage;
        } else if (fit == QLatin1String("natural")) {
            options.width = ReportOptions::Width::Natural;
        } else {
            options.width = ReportOptions::Width::FitPages;
            options.pagesWide = wholeNumber(fit, 1, "--fit takes page, natural or a number of pages from 1");
        }
    }
    const bool across = options.width != ReportOptions::Width::FitPage;
    if (parser.isSet(repeatColumns_)) {
        if (!across)
            throw BadValue("--repeat-columns is for --fit natural or --fit N");
        options.repeatColumns =
            wholeNumber(parser.value(repeatColumns_).trimmed(), 0, "--repeat-columns takes a number from 0");
    }
    if (parser.isSet(pageOrder_)) {
        if (!across)
            throw BadValue("--page-order is for --fit natural or --fit N");
        const QString order = parser.value(pageOrder_).trimmed();
        if (order == QLatin1String("down"))
            options.pageOrder = ReportOptions::PageOrder::DownThenAcross;
        else if (order == QLatin1String("across"))
            options.pageOrder = ReportOptions::PageOrder::AcrossThenDown;
        else
            throw BadValue("--page-order takes down or across, not \"" + order.toStdString() + "\"");
    }
}

std::optional<PaperSpec> ReportArguments::paper(const QCommandLineParser& parser) const {
    if (!parser.isSet(paper_))
        return std::nullopt;
    const QString name = parser.value(paper_).trimmed();
    if (std::optional<PaperSpec> named = namedPaper(name.toStdString()))
        return named;
    std::string names;
    for (std::size_t i = 0; i < NamedPapers.size(); ++i)
        names += std::string(i == 0                       ? ""
                             : i + 1 < NamedPapers.size() ? ", "
                                                          : " or ") +
                 std::string(NamedPapers[i].name);
    throw BadValue("--paper takes " + names + ", not \"" + name.toStdString() + "\"");
}

QString ReportArguments::expanded(const QString& text, const QString& sourceName, const QDateTime& now) {
    const QLocale locale = QLocale::system();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (text[i] != QLatin1Char('%') || next.isNull()) {
            out += text[i];
            continue;
        }
        if (next == QLatin1Char('d'))
            out += locale.toString(now.date(), QLocale::ShortFormat);
        else if (next == QLatin1Char('t'))
            out += locale.toString(now.time(), QLocale::ShortFormat);
        else if (next == QLatin1Char('f'))
            out += sourceName;
        else if (next == QLatin1Char('%'))
            out += QLatin1Char('%');
        else {
            // Just the percent sign is written and i stays on it, so the next round copies the
            // following character: "5%x" comes out unchanged. Inserted text is not scanned again,
            // so a source name holding "%d" stays as it is.
            out += text[i];
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace zp::table
