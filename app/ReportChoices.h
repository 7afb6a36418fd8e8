#pragma once

#include "platform/core/PaperSpec.h"

#include <QString>
#include <ZorvanePrint/ReportOptions.h>
#include <optional>

class QSettings;

namespace zp {

// What the window's Report menu chose for the report it prints and previews, kept between runs.
// The defaults are the window's report as it always was (windowReport()) on the printer's own
// paper.
struct ReportChoices {
    ReportOptions::HeaderBand headerBand = ReportOptions::HeaderBand::FirstPage;
    ReportOptions::PageNumbers pageNumbers = ReportOptions::PageNumbers::PageN;
    ReportOptions::TextOverflow textOverflow = ReportOptions::TextOverflow::Shorten; // or Wrap
    ReportOptions::Width width = ReportOptions::Width::FitPage;                      // or Natural
    QString paper; // one of NamedPapers by name; empty: the current printer's own paper

    // The window's report shaped by these choices.
    ReportOptions options() const;
    // The paper asked for; none for the printer's own.
    std::optional<PaperSpec> paperSpec() const;

    // As kept under "report/" in the settings; a value missing or not understood (a file from
    // another version, edited by hand) is the default.
    static ReportChoices read(const QSettings& settings);
    void write(QSettings& settings) const;

    friend bool operator==(const ReportChoices&, const ReportChoices&) = default;
};

} // namespace zp
