#include "report/ReportLayout.h"

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "report/CellFitting.h"
#include "report/NaturalColumns.h"
#include "report/TextFitting.h"
#include "report/TextWrapping.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace zp {

namespace {

// Stands for a page that never fills. bounded() brings it down to the row count; adding 1 to it
// would overflow, so plan() tests for it first.
constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max();

float single(double value) {
    return static_cast<float>(value);
}

// How many rows join a page below a band whose bottom is at bottom, each rowHeight high, while
// the band above a row ends before limit.
std::int64_t rowsBelow(std::int64_t bottom, std::int64_t rowHeight, std::int64_t limit) {
    // A band ending exactly at the limit takes no further row. With bottom 1000, rowHeight 300 and
    // limit 2000, the bands above end at 1000, 1300, 1600 and 1900, so four rows join: 999 / 300 +
    // 1 = 4. With limit 1900 it is 899 / 300 + 1 = 3.
    if (!(bottom < limit))
        return 0;
    if (rowHeight <= 0)
        return Unbounded; // the bands never grow past the limit
    // Rows j = 0, 1, ... whose band above ends at bottom + j * rowHeight < limit.
    return (limit - bottom - 1) / rowHeight + 1;
}

// The smaller of the two is never above rowCount, so the cast loses nothing even for Unbounded.
std::int32_t bounded(std::int64_t rows, std::int32_t rowCount) {
    return static_cast<std::int32_t>(rows < rowCount ? rows : rowCount);
}

} // namespace

namespace {

// Where a centred text's middle stands, from the printable area's left edge.
double centreOf(const PageMetrics& m, ReportOptions::Centring centring) {
    const double half = m.contentWidth / 2.0;
    return centring == ReportOptions::Centring::Content ? m.contentLeft + half : half;
}

} // namespace

namespace layout {

bool keepsTheReportsMargins(const PageMargins& margins) {
    return margins.left >= LeftMargin && margins.top >= TopMargin && margins.right >= RightMargin &&
           margins.bottom >= BottomMargin;
}

PageMetrics pageMetrics(const PageGeometry& page) {
    PageMetrics m;
    m.topMargin = TopMargin;
    m.leftMargin = LeftMargin;
    m.rightMargin = RightMargin;
    m.bottomMargin = BottomMargin;
    if (const std::optional<PageMargins>& own = page.layoutMargins; own && keepsTheReportsMargins(*own)) {
        m.margins = PageMetrics::Margins::PageLayout;
        m.leftMargin = own->left;
        m.topMargin = own->top;
        m.rightMargin = own->right;
        m.bottomMargin = own->bottom;
    }
    m.physOffsetX = checked::toInt32(page.offsetX);
    m.physOffsetY = checked::toInt32(page.offsetY);
    m.contentLeft = checked::sub32(m.leftMargin, m.physOffsetX);
    m.contentTop = checked::sub32(m.topMargin, m.physOffsetY);
    // A page layout's margins hold its printable area (Qt's paint rectangle, which it rounds to
    // whole points); only the report's own are kept from its corner.
    if (m.contentLeft < 0 && m.margins == PageMetrics::Margins::Report)
        m.contentLeft = 0;
    if (m.contentTop < 0 && m.margins == PageMetrics::Margins::Report)
        m.contentTop = 0;
    // The paper is measured from its own corner, drawing from the printable area's corner: the
    // offsets come off the right and bottom edges too.
    m.contentRight = checked::sub32(checked::sub32(page.paperWidth, m.rightMargin), m.physOffsetX);
    m.contentBottom = checked::sub32(checked::sub32(page.paperHeight, m.bottomMargin), m.physOffsetY);
    m.contentWidth = checked::sub32(m.contentRight, m.contentLeft);
    m.contentHeight = checked::sub32(m.contentBottom, m.contentTop);
    return m;
}

std::vector<ReportColumn> printedColumns(GridSource& grid) {
    std::vector<ReportColumn> columns;
    const std::int32_t count = grid.columnCount();
    // The column at each position (the first one there, should two claim it), found in one pass:
    // a grid may have 100,000 columns.
    std::vector<std::int32_t> atPosition(std::size_t(std::max(count, 0)), -1);
    for (std::int32_t c = 0; c < count; ++c) {
        const std::int32_t k = grid.columnPosition(c);
        if (k >= 0 && k < count && atPosition[std::size_t(k)] < 0)
            atPosition[std::size_t(k)] = c;
    }
    std::vector<std::int32_t> sources;
    for (const std::int32_t c : atPosition)
        if (c >= 0 && grid.columnVisible(c))
            sources.push_back(c);
    columns.reserve(sources.size());
    for (const std::int32_t c : sources) {
        ReportColumn column;
        column.source = c;
        column.width = grid.columnWidth(c);
        column.caption = grid.columnHeader(c);
        column.captionAlign = grid.columnHeaderAlign(c);
        columns.push_back(std::move(column));
    }
    return columns;
}

PagePlan plan(const ReportLayoutInput& input, TextMeasure& measure) {
    PagePlan p;
    p.metrics = pageMetrics(input.page);
    const PageMetrics& m = p.metrics;

    std::int32_t totalWidth = 0;
    for (const ReportColumn& c : input.columns)
        totalWidth = checked::add32(totalWidth, c.width);
    p.widthScale = checked::divide(m.contentWidth, totalWidth);

    TextFont base = input.baseFont;
    // The title's underline is switched off after it; without a title the base font is as given.
    const bool underline = input.title.empty() && base.underline;
    // Columns at their own widths may take a smaller font (FitPages), and pages of their own.
    std::optional<NaturalColumns> natural;
    if (input.options.width != ReportOptions::Width::FitPage) {
        const double insets = 2.0 * InsetPixels * checked::toInt16(input.page.pixelX);
        natural = layout::naturalColumns(
            input.columns, input.columnPixelTwips, TextFont{base.size, true, underline},
            TextFont{base.size, false, underline}, input.options, m.contentWidth, insets, measure);
        base.size = natural->fontSize;
        p.widthScale = input.columnPixelTwips * natural->fontSize / input.baseFont.size;
    }
    p.columnPages =
        natural ? natural->pages
                : std::vector<ColumnPage>{ColumnPage{0, 0, checked::toInt32(double(input.columns.size()))}};
    p.pageOrder = input.options.pageOrder;
    const std::int32_t repeated = p.columnPages.front().repeated;
    if (!input.title.empty()) {
        const float titlePoints = std::max(TitlePoints, base.size);
        const TextFont titleMeasured{titlePoints, base.bold, base.underline};
        p.titleFont = TextFont{titlePoints, base.bold, true};
        PlannedTitle title;
        title.text = input.title;
        // The report's own margins leave a title's line free above it; a page layout's content
        // area starts with the title.
        const double above = m.margins == PageMetrics::Margins::Report
                                 ? static_cast<double>(measure.textHeight("W", titleMeasured))
                                 : 0.0;
        title.y = single(m.contentTop + above);
        title.x = single(centreOf(m, input.options.centring) -
                         static_cast<double>(measure.textWidth(input.title, titleMeasured)) / 2.0);
        // Where the line below the title starts.
        const float below = single(static_cast<double>(title.y) +
                                   static_cast<double>(measure.textHeight(input.title, p.titleFont)));
        const TextFont restored{base.size, base.bold, false};
        const double w = measure.textHeight("W", restored);
        p.headerTop = checked::toInt32(w + w + static_cast<double>(below));
        p.title = std::move(title);
    } else if (m.margins == PageMetrics::Margins::PageLayout) {
        p.headerTop = m.contentTop;
    }
    p.rowHeight = checked::toInt16(
        static_cast<double>(measure.textHeight("W", TextFont{base.size, base.bold, underline})) *
        RowHeightPerW);
    p.headerFont = TextFont{base.size, true, underline};
    p.rowFont = TextFont{base.size, false, underline};
    p.pixelX = checked::toInt16(input.page.pixelX);
    p.pixelY = checked::toInt16(input.page.pixelY);
    p.headerBand = input.options.headerBand;
    p.pageNumbers = input.options.pageNumbers;
    p.cellStyles = input.options.cellStyles;
    p.footerLeft = input.options.footerLeft.toStdString();
    p.centring = input.options.centring;
    p.footerRight = input.options.footerRight.toStdString();
    // AsView is the library's to settle from its view; any other grid shortens.
    if (input.options.textOverflow == ReportOptions::TextOverflow::Wrap) {
        p.textOverflow = ReportOptions::TextOverflow::Wrap;
        p.maxLines = input.options.maxLines > 0 ? input.options.maxLines : 0;
        p.lineHeight = checked::toInt16(std::ceil(measure.textHeight("W", p.rowFont)));
    }

    const std::int32_t inset = checked::mul16(InsetPixels, p.pixelX);
    std::int32_t headerLeft = m.contentLeft;
    std::int32_t cellLeft = m.contentLeft;
    p.columns.reserve(input.columns.size());
    for (const ReportColumn& c : input.columns) {
        const std::size_t i = p.columns.size();
        // A later column page's own columns start where its repeated ones end.
        if (layout::startsLaterColumnPage(p.columnPages, i))
            headerLeft = repeated > 0 ? p.columns[std::size_t(repeated - 1)].headerRight : m.contentLeft;
        PlannedColumn planned;
        planned.source = c.source;
        planned.captionAlign = c.captionAlign;
        planned.width = natural ? natural->widths[i] : c.width * p.widthScale;
        planned.headerLeft = headerLeft;
        planned.headerRight = checked::toInt32(planned.width + headerLeft);
        FittedText shown;
        if (p.wraps()) {
            planned.caption = c.caption;
            planned.captionHeight = measure.textHeight(c.caption, p.headerFont);
            for (FittedText& line : wrapToFit(c.caption, planned.headerRight - headerLeft - inset, p.maxLines,
                                              measure, p.headerFont))
                planned.captionLines.push_back(std::move(line.text));
        } else {
            // Inside its cell less an inset on each side, so that captions stay apart whatever
            // their alignment.
            const double room = static_cast<double>(planned.headerRight) - headerLeft - 2.0 * inset;
            shown = fitCaption(c.caption, room, measure, p.headerFont);
            planned.caption = std::move(shown.text);
            planned.captionHeight = measure.textHeight(planned.caption, p.headerFont);
        }
        if (c.captionAlign == align::Center || c.captionAlign == align::Right)
            planned.captionWidth =
                shown.width ? *shown.width : measure.textWidth(planned.caption, p.headerFont);
        headerLeft = planned.headerRight;
        p.columns.push_back(std::move(planned));
    }

    p.headerHeight = p.rowHeight;
    for (const PlannedColumn& c : p.columns)
        if (!c.captionLines.empty())
            p.headerHeight =
                std::max(p.headerHeight, p.wrappedHeight(static_cast<std::int32_t>(c.captionLines.size())));
    const std::int32_t headerBottom = checked::add32(p.headerTop, p.headerHeight);
    p.rowCount = input.rowCount;
    p.firstPageRows = 0;
    p.laterPageRows = 1;
    p.pages = 1;
    // Where the footer's row-high band ends: its text's line ends at a page layout's content bottom.
    const std::int32_t footerEnd =
        m.margins == PageMetrics::Margins::Report
            ? m.contentHeight
            : checked::add32(checked::sub32(m.contentBottom,
                                            checked::toInt32(std::ceil(measure.textHeight("W", p.rowFont)))),
                             p.rowHeight);
    p.footerTop = checked::sub32(footerEnd, p.rowHeight);
    if (p.rowCount <= 0) {
        p.rowCount = 0;
        p.rows = RowPages::uniform(RowRoom{headerBottom, headerBottom, 0, false}, 0, 0, 1);
        return p;
    }
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
        PlannedColumn& c = p.columns[i];
        if (layout::startsLaterColumnPage(p.columnPages, i))
            cellLeft = repeated > 0 ? p.columns[std::size_t(repeated - 1)].cellRight : m.contentLeft;
        c.cellLeft = cellLeft;
        c.cellRight = checked::add32(cellLeft, checked::toInt32(c.width));
        cellLeft = c.cellRight;
    }
    const std::int32_t limit = checked::sub32(footerEnd, checked::mul16(3, p.rowHeight));
    // Page 1 goes on below the header band; a later page always takes its first row, at
    // headerTop (or below the band there, when every page has one), and then what fits below it.
    const std::int64_t belowBand = rowsBelow(headerBottom, p.rowHeight, limit);
    p.firstPageRows = bounded(belowBand, p.rowCount);
    if (p.headerBand == ReportOptions::HeaderBand::EveryPage) {
        p.laterPageRows = bounded(belowBand < 1 ? 1 : belowBand, p.rowCount);
    } else {
        const std::int64_t later =
            rowsBelow(static_cast<std::int64_t>(p.headerTop) + p.rowHeight, p.rowHeight, limit);
        p.laterPageRows = bounded(later == Unbounded ? Unbounded : later + 1, p.rowCount);
    }
    const std::int64_t rest = static_cast<std::int64_t>(p.rowCount) - p.firstPageRows;
    const std::int64_t laterPages = rest <= 0 ? 0 : (rest + p.laterPageRows - 1) / p.laterPageRows;
    p.pages = checked::add32(1, laterPages);
    RowRoom room;
    room.firstTop = headerBottom;
    room.laterTop = p.headerBand == ReportOptions::HeaderBand::EveryPage ? headerBottom : p.headerTop;
    room.bottom = checked::add32(limit, p.rowHeight);
    room.firstPageTakesRows = headerBottom < limit;
    p.rows = RowPages::uniform(room, p.rowCount, p.firstPageRows, p.laterPageRows);
    (void)checked::mul32(p.pages, checked::toInt32(double(p.columnPages.size()))); // pageCount() in range
    return p;
}

TextFont baseFont(const ReportOptions& options) {
    // Written so that NaN fails too.
    if (!(options.fontSize >= ReportOptions::MinFontSize && options.fontSize <= ReportOptions::MaxFontSize))
        throw failures::invalidPropertyValue("Font size", QString::number(options.fontSize).toStdString());
    TextFont font;
    font.size = static_cast<float>(options.fontSize);
    return font;
}

PlannedFooter footer(const PagePlan& plan, std::int32_t number, TextMeasure& measure) {
    PlannedFooter f;
    const PageMetrics& m = plan.metrics;
    f.centre = plan.footerText(number);
    const double centreWidth = measure.textWidth(f.centre, plan.rowFont);
    f.centreX = single(centreOf(m, plan.centring) - centreWidth / 2.0);
    f.y = static_cast<float>(plan.footerTop);
    const double inset = checked::mul16(InsetPixels, plan.pixelX);
    // Each side text shortened to its room, or none when not even "..." fits there.
    const double leftStart = m.contentLeft + inset;
    const FittedText left =
        shortenWithin(plan.footerLeft, f.centreX - inset - leftStart, measure, plan.rowFont);
    f.left = left.text;
    f.leftX = single(leftStart);
    const double rightEnd = static_cast<double>(m.contentLeft) + m.contentWidth - inset;
    const FittedText right =
        shortenWithin(plan.footerRight, rightEnd - (f.centreX + centreWidth + inset), measure, plan.rowFont);
    f.right = right.text;
    f.rightX = right.width ? single(rightEnd - static_cast<double>(*right.width)) : single(rightEnd);
    return f;
}

std::pair<std::int32_t, std::int32_t> printedPages(const PagePlan& plan, const ReportOptions& options) {
    const std::int32_t pages = plan.pageCount();
    const auto range = [&] {
        return std::to_string(options.fromPage) + "-" + std::to_string(options.toPage);
    };
    if (options.fromPage < 0 || options.toPage < 0 ||
        (options.toPage != 0 && options.toPage < options.fromPage))
        throw failures::invalidPropertyValue("Page range", range());
    const std::int32_t first = options.fromPage == 0 ? 1 : options.fromPage;
    const std::int32_t last = options.toPage == 0 || options.toPage > pages ? pages : options.toPage;
    if (first > pages)
        throw failures::nothingToPrint("the report has " + std::to_string(pages) +
                                       (pages == 1 ? " page" : " pages") +
                                       ", and the pages asked for start at page " + std::to_string(first));
    return {first, last};
}

} // namespace layout

PageBands PagePlan::page(std::int32_t number) const {
    const std::int32_t count = pageCount();
    if (number < 1 || number > count)
        throw failures::pageOutOfRange(number, count);
    const PagePlace place = layout::pagePlace(number, pages, columnPageCount(), pageOrder);
    PageBands b = rowPage(place.rowPage);
    b.number = number;
    b.columnPage = place.columnPage;
    return b;
}

PageBands PagePlan::rowPage(std::int32_t number) const {
    if (number < 1 || number > pages)
        throw failures::pageOutOfRange(number, pages);
    return rowPage(number, rows);
}

PageBands PagePlan::rowPage(std::int32_t number, const RowPages& summed) const {
    PageBands b;
    b.number = number;
    b.footerTop = footerTop;
    b.title = number == 1 && title.has_value();
    if (number == 1 || headerBand == ReportOptions::HeaderBand::EveryPage)
        b.headerTop = headerTop;
    const RowPage r = summed.page(number);
    b.firstRow = r.firstRow;
    b.rowCount = r.rowCount;
    b.firstRowTop = r.firstRowTop;
    return b;
}

std::int32_t PagePlan::pageOfRow(std::int32_t row) const {
    return layout::pageNumber(PagePlace{rowPageOfRow(row), 0}, pages, columnPageCount(), pageOrder);
}

std::int32_t PagePlan::rowPageOfRow(std::int32_t row) const {
    return rows.pageOfRow(row);
}

std::int32_t PagePlan::wrappedHeight(std::int32_t lines) const {
    const std::int64_t inset = static_cast<std::int64_t>(layout::InsetPixels) * pixelY;
    const std::int64_t height = static_cast<std::int64_t>(lines) * lineHeight + inset + inset;
    return height > rowHeight ? checked::toInt32(static_cast<double>(height)) : rowHeight;
}

void PagePlan::takeRows(RowPages pages_) {
    rows = std::move(pages_);
    pages = rows.count();
}

std::string PagePlan::footerText(std::int32_t number) const {
    std::string text = "Page " + std::to_string(number);
    if (pageNumbers == ReportOptions::PageNumbers::PageNOfM && pagesCounted)
        text += " of " + std::to_string(pageCount());
    return text;
}

PageBox PagePlan::cellInterior(const PlannedColumn& column, std::int32_t top) const {
    return cellInterior(column, top, rowHeight);
}

PageBox PagePlan::cellInterior(const PlannedColumn& column, std::int32_t top, std::int32_t height) const {
    const std::int32_t bottom = checked::add32(top, height);
    return PageBox{static_cast<float>(checked::add32(column.cellLeft, pixelX)),
                   static_cast<float>(checked::add32(top, pixelY)),
                   static_cast<float>(checked::sub32(column.cellRight, pixelX)),
                   static_cast<float>(checked::sub32(bottom, pixelY))};
}

} // namespace zp
