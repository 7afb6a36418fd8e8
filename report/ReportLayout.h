#pragma once

#include "platform/core/GridSource.h"
#include "platform/core/HorizontalAlign.h"
#include "platform/core/PageGeometry.h"
#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"
#include "report/PageMetrics.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zp {

// A printed column as the layout takes it: a visible column of the grid, in display order.
struct ReportColumn {
    std::int32_t source = 0; // from 0
    std::int32_t width = 0;  // screen pixels
    std::string caption;
    HorizontalAlign captionAlign = align::Left;

    friend bool operator==(const ReportColumn&, const ReportColumn&) = default;
};

// What a report is laid out from. The options' defaults keep the report as it always was; which
// pages are printed is the printing loop's, not the layout's.
struct ReportLayoutInput {
    PageGeometry page;
    std::vector<ReportColumn> columns;
    std::string title; // none when empty; spaces count as a title
    std::int32_t rowCount = 0;
    // Rows, captions (bold) and footers; the title is 12 points of it, or its size where larger.
    TextFont baseFont;
    ReportOptions options;
    // Twips per pixel of the columns' widths, where the columns keep them (ReportOptions::Width).
    double columnPixelTwips = GridSource::DefaultPixelTwips;
};

// The report's layout rules, and the one statement of its page geometry that every program
// (the engine, the fuzzer's oracle, the benchmarks' bare programs) takes: pure arithmetic over
// the inputs and a handful of text measurements, no device and no drawing. A plan of a million
// rows costs what a plan of one does. Failures are zp::Failure: 11 when the printed columns are
// 0 pixels wide together (none visible), 6 when a 16- or 32-bit value leaves its range (a row
// height whose triple does, only when there are rows), and whatever a measurement raises.
namespace layout {

// The margins every report keeps from the paper's edges, twips.
inline constexpr std::int32_t LeftMargin = 720;
inline constexpr std::int32_t TopMargin = 360;
inline constexpr std::int32_t RightMargin = 720;
inline constexpr std::int32_t BottomMargin = 144;
inline constexpr float TitlePoints = 12.0f;
inline constexpr double RowHeightPerW = 1.5; // a row is one and a half text heights of "W"
inline constexpr int InsetPixels = 5;        // between a cell's edge and its text, device pixels

// Whether an application's page layout margins are at least the report's own on every side.
bool keepsTheReportsMargins(const PageMargins& margins);

// The content rectangle of a page: the margins from the paper's edges, the report's own no
// nearer the printable area's top-left than its corner; the right and bottom edges measured from
// the paper's corner too (so the offsets come off them), not limited to the printable area.
// The margins are the report's own, but for the margins of an application's page layout
// (page.layoutMargins) where those are at least the report's own on every side: that is a page
// the application set, whose content area the report fills (Margins::PageLayout). Narrower on
// any side, they are taken for the device's printable border (Qt's default 10 points, a
// printer's unprintable margins as Qt's dialogs offer them), and the report keeps its own rule.
PageMetrics pageMetrics(const PageGeometry& page);

// The visible columns from left to right as the grid displays them. Only the first column
// holding a display position is looked at for it, so a grid with duplicate or stray positions
// prints each column once.
std::vector<ReportColumn> printedColumns(GridSource& grid);

PagePlan plan(const ReportLayoutInput& input, TextMeasure& measure);

// The base font of a report with these options: ReportOptions::fontSize points; a size outside
// its bounds fails with InvalidPropertyValue.
TextFont baseFont(const ReportOptions& options);

// Page number's footer line (see ReportOptions for where its side texts go): the centred text
// on contentWidth / 2 from the printable area's edge, at footerTop, in the row font.
PlannedFooter footer(const PagePlan& plan, std::int32_t number, TextMeasure& measure);

// The report pages to print, first to last, of a plan, as the options ask for them; fails as the
// options' header says.
std::pair<std::int32_t, std::int32_t> printedPages(const PagePlan& plan, const ReportOptions& options);

} // namespace layout

} // namespace zp
