#pragma once

#include "platform/core/HorizontalAlign.h"
#include "platform/core/PageDevice.h"
#include "platform/core/TextFont.h"
#include "report/ColumnPages.h"
#include "report/PageMetrics.h"
#include "report/RowPages.h"

#include <ZorvanePrint/ReportOptions.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zp {

// The page plan: everything about a report that does not depend on the rows' contents, worked out
// before anything is drawn (see ReportLayout). A plain value: it holds no device and no grid.
//
// What it promises:
// - Columns: the printed columns from left to right, each with its source column, caption (as
//   shown: shortened to fit with Shorten) and caption alignment, its scaled width and its cell
//   edges. The header band converts the sum (left + width) to whole twips, the row bands the
//   product and then add, so the two may end a twip apart; the last cell ends at about
//   contentLeft + contentWidth.
// - With TextOverflow::Shorten every row band has the one height rowHeight, so which rows go on
//   which page is arithmetic: page(n) costs the same for page 1 as for page 1,000,000, and no row
//   is ever looked at. With Wrap a row band is as high as its tallest cell's lines need
//   (wrappedHeight), never less than rowHeight, and the header band as its tallest caption's
//   (headerHeight); the pages come from running sums of the rows' heights (rows, see RowPages),
//   each row's own height standing where the rule below speaks of a row's, and a row taller than
//   its page's room is cut there (the painter shows the lines that fit).
// - Page 1 holds the title (when there is one) and the header band, then as many rows as fit;
//   every later page starts at headerTop with a row. A page takes rows while the band above ends
//   before footerTop - 2 * rowHeight, and always takes the row after its break. The footer's
//   top is contentHeight - rowHeight on every page; on a page layout's margins
//   (PageMetrics::Margins::PageLayout) its text's line ends at contentBottom, the title's top is
//   contentTop, and without a title the header band starts there.
// - With the header band on every page (ReportOptions::HeaderBand::EveryPage) every page has it
//   at headerTop, and a later page's rows follow it as page 1's do: it takes the rows page 1
//   takes below the band, at least one.
// - Column pages: where the columns keep their own widths (ReportOptions::Width) and the table
//   is wider than the content, each printed page is a page of rows (the pages above) on one of
//   several column pages (columnPages, see ColumnPages.h), numbered in the options' page order.
//   A column's edges are those of the column page it prints on (the repeated columns' the same on
//   every one): a later column page's own columns start where its repeated ones end. Every
//   column page's first page of rows is laid out as page 1 above, title included.
// - Positions are twips in the device's drawing coordinates (origin at the printable area's
//   top-left), exactly as the report hands them to the device.
struct PlannedColumn {
    std::int32_t source = 0; // the grid source's column, from 0
    // As the header band shows it: with Shorten, shortened to its cell less an inset on each side
    // (fitCaption); with Wrap, whole (captionLines holds its lines).
    std::string caption;
    HorizontalAlign captionAlign = align::Left;
    double width =
        0; // grid pixels times widthScale, not rounded (whole twips at own widths): where texts are placed
    std::int32_t headerLeft = 0;
    std::int32_t headerRight = 0;
    std::int32_t cellLeft = 0; // row cells; 0 when the report has no rows
    std::int32_t cellRight = 0;
    std::vector<std::string> captionLines; // with Wrap: the caption's lines; empty otherwise
    float captionHeight = 0;               // in headerFont
    std::optional<float> captionWidth;     // of caption in headerFont; only when centred or right-aligned

    friend bool operator==(const PlannedColumn&, const PlannedColumn&) = default;
};

// The underlined title line of page 1.
struct PlannedTitle {
    std::string text;
    float x = 0; // centred on contentWidth / 2 from the printable area's edge, as the footers
    float y = 0;

    friend bool operator==(const PlannedTitle&, const PlannedTitle&) = default;
};

// What one page holds, top to bottom.
struct PageBands {
    std::int32_t number = 0;               // from 1
    bool title = false;                    // the title line stands above the header band
    std::optional<std::int32_t> headerTop; // the header band's top, on a page that has one
    std::int32_t firstRow = 0;             // from 0
    std::int32_t rowCount = 0;             // rows on the page, from firstRow on
    std::int32_t firstRowTop = 0;          // top of the first row band
    std::int32_t footerTop = 0;
    std::int32_t columnPage = 0; // the columns it prints: PagePlan::columnPages' index, from 0

    friend bool operator==(const PageBands&, const PageBands&) = default;
};

// A page's footer line: the centred page number and the texts at its sides, already shortened;
// a side text that does not fit at all is empty.
struct PlannedFooter {
    std::string centre;
    float centreX = 0;
    std::string left;
    float leftX = 0;
    std::string right;
    float rightX = 0;
    float y = 0;

    friend bool operator==(const PlannedFooter&, const PlannedFooter&) = default;
};

struct PagePlan {
    PageMetrics metrics;
    TextFont titleFont;  // underlined
    TextFont headerFont; // bold
    TextFont rowFont;    // also the footer's
    std::optional<PlannedTitle> title;
    std::vector<PlannedColumn> columns;
    double widthScale = 0; // twips per grid pixel (at their own widths: before their least width)
    std::int32_t headerTop = 0;
    std::int16_t rowHeight = 0;
    std::int16_t pixelX = 0; // one device pixel, whole twips
    std::int16_t pixelY = 0;
    std::int32_t rowCount = 0;
    std::int32_t footerTop = 0;
    // Rows that page 1 and each later page take at most (their capacity; bounded by rowCount).
    std::int32_t firstPageRows = 0;
    std::int32_t laterPageRows = 1;
    std::int32_t pages = 1;   // pages of rows: the report's pages down one column page
    RowPages rows;            // which rows each page of rows takes; pages is its count
    bool pagesCounted = true; // false while a preview lays out from the top: pages is so far
    // The columns each column page prints (one of them all unless the columns keep their widths),
    // and the order their pages are printed in (see ReportOptions).
    std::vector<ColumnPage> columnPages{ColumnPage{}};
    ReportOptions::PageOrder pageOrder = ReportOptions::PageOrder::DownThenAcross;
    // With Wrap: lines of lineHeight each, one inset of five device pixels above and below.
    ReportOptions::TextOverflow textOverflow = ReportOptions::TextOverflow::Shorten; // Shorten or Wrap
    int maxLines = 0;              // with Wrap: lines a cell shows at most; 0: all
    std::int16_t lineHeight = 0;   // with Wrap: of a line of the row font
    std::int32_t headerHeight = 0; // the header band's: rowHeight but for wrapped captions
    // The shape the options gave (see ReportOptions).
    ReportOptions::HeaderBand headerBand = ReportOptions::HeaderBand::FirstPage;
    ReportOptions::PageNumbers pageNumbers = ReportOptions::PageNumbers::PageN;
    ReportOptions::CellStyles cellStyles = ReportOptions::CellStyles::Model;
    std::string footerLeft;                                              // UTF-8, whole
    ReportOptions::Centring centring = ReportOptions::Centring::Content; // of the title and the footer
    std::string footerRight;

    // Every page of the report: its pages of rows on each column page.
    std::int32_t pageCount() const { return pages * columnPageCount(); }
    std::int32_t columnPageCount() const { return static_cast<std::int32_t>(columnPages.size()); }
    bool wraps() const { return textOverflow == ReportOptions::TextOverflow::Wrap; }
    // The height of a row band whose tallest cell has that many lines (with Wrap).
    std::int32_t wrappedHeight(std::int32_t lines) const;
    // Takes the pages of rows of their own heights (see RowPaging).
    void takeRows(RowPages pages);
    // The bands of page number (1 to pageCount()); another number fails with IndexOutOfRange.
    PageBands page(std::int32_t number) const;
    // The bands of a page of rows (1 to pages), on the first column page, numbered as that page.
    PageBands rowPage(std::int32_t number) const;
    // The same of rows summed apart from the plan (RowPaging, in its room), page number of theirs.
    PageBands rowPage(std::int32_t number, const RowPages& summed) const;
    // The first page a row (from 0) goes on (on the first column page), and its page of rows.
    std::int32_t pageOfRow(std::int32_t row) const;
    std::int32_t rowPageOfRow(std::int32_t row) const;
    // The columns page number's page prints (see page()).
    const ColumnPage& columnsOf(const PageBands& bands) const {
        return columnPages[std::size_t(bands.columnPage)];
    }
    // "Page " and the page number, and " of " and the page count with PageNumbers::PageNOfM once
    // the pages are counted.
    std::string footerText(std::int32_t number) const;
    // The fill of a cell of the column whose band starts at top: its interior, one device pixel
    // inside its outline on every side (boxes reach to the far edge of their second corner's
    // pixel, so the fill ends where the outline's right and bottom pixels start).
    PageBox cellInterior(const PlannedColumn& column, std::int32_t top) const;
    PageBox cellInterior(const PlannedColumn& column, std::int32_t top, std::int32_t height) const;

    friend bool operator==(const PagePlan&, const PagePlan&) = default;
};

} // namespace zp
