#include "app/ReportChoices.h"

#include "dialogs/WindowReport.h"

#include <QSettings>

namespace zp {

namespace {

const QString HeaderKey = QStringLiteral("report/headerOnEveryPage");
const QString PageOfKey = QStringLiteral("report/pageNOfM");
const QString WrapKey = QStringLiteral("report/wrapLongTexts");
const QString WidthsKey = QStringLiteral("report/widths");
const QString PaperKey = QStringLiteral("report/paper");
const QString NaturalWidths = QStringLiteral("natural");
const QString FitPageWidth = QStringLiteral("fitPage");

// A kept flag: true or false as QSettings writes them; anything else is false.
bool flag(const QSettings& settings, const QString& key) {
    return settings.value(key).toString() == QLatin1String("true");
}

} // namespace

ReportOptions ReportChoices::options() const {
    ReportOptions options = windowReport();
    options.headerBand = headerBand;
    options.pageNumbers = pageNumbers;
    options.textOverflow = textOverflow;
    options.width = width;
    return options;
}

std::optional<PaperSpec> ReportChoices::paperSpec() const {
    if (paper.isEmpty())
        return std::nullopt;
    return namedPaper(paper.toStdString());
}

ReportChoices ReportChoices::read(const QSettings& settings) {
    ReportChoices choices;
    if (flag(settings, HeaderKey))
        choices.headerBand = ReportOptions::HeaderBand::EveryPage;
    if (flag(settings, PageOfKey))
        choices.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
    if (flag(settings, WrapKey))
        choices.textOverflow = ReportOptions::TextOverflow::Wrap;
    if (settings.value(WidthsKey).toString() == NaturalWidths)
        choices.width = ReportOptions::Width::Natural;
    const QString paper = settings.value(PaperKey).toString();
    if (namedPaper(paper.toStdString()))
        choices.paper = paper.toLower();
    return choices;
}

void ReportChoices::write(QSettings& settings) const {
    settings.setValue(HeaderKey, headerBand == ReportOptions::HeaderBand::EveryPage);
    settings.setValue(PageOfKey, pageNumbers == ReportOptions::PageNumbers::PageNOfM);
    settings.setValue(WrapKey, textOverflow == ReportOptions::TextOverflow::Wrap);
    settings.setValue(WidthsKey, width == ReportOptions::Width::Natural ? NaturalWidths : FitPageWidth);
    settings.setValue(PaperKey, paper);
}

} // namespace zp
