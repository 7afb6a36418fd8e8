#pragma once

#include <QString>

namespace zp {

// How a report is shaped: one value for the library (printTable), the table program and the
// engine. A default-constructed ReportOptions prints the window's report but for one thing: the
// header band on page 1 only, "Page N" in every footer, every page, and (for a model or view) the
// model's fonts and colours (a grid without any prints every cell in the report's own font,
// black on white); the title and the footer's page number are centred over the content area,
// where the window centres them over its width from the printable area's edge (Printable).
//
// Geometry, in the report's terms (twips; "inset" is the five device pixels between a cell's
// edge and its text; the content area is the paper less the report's margins, or less the
// margins of an application's page layout where printTable keeps those):
// - HeaderBand::EveryPage: every later page has the header band where page 1 has it (the band's
//   top at the same height, below the place the title takes on page 1, which stays empty), and
//   its rows follow the band as on page 1. A later page then holds the rows page 1 holds below
//   its band, at least one.
// - PageNumbers::PageNOfM: "Page N of M", M the number of pages of the whole report, centred
//   where "Page N" is. A preview of a wrapped report (TextOverflow::Wrap) lays its pages out
//   from the top as they are shown, and shows "Page N" until M is known, then "Page N of M".
// - footerLeft starts one inset inside the content area's left edge, footerRight ends one inset
//   inside its right edge, both on the line of the centred footer, in its font. Each ends at
//   least one inset before the centred text (or starts one after it); a text too long for its
//   room is shortened with "..." as a cell's text is, and left out when not even "..." fits.
// - fromPage, toPage: the report pages printed, numbered in the whole report (1 is the page with
//   the title); footers keep the whole report's numbers and counts. 0 leaves that end open (from
//   page 1, to the last page); a toPage past the last page prints to the last page. A range that
//   holds no page of the report (fromPage past the last page) fails with ErrorNumber::
//   NothingToPrint; a negative bound, or a toPage before fromPage, fails with
//   ErrorNumber::InvalidPropertyValue. Nothing is printed then.
// - Centring::Content: the middle of the title and of the footer's centred text is the middle
//   of the content area. Centring::Printable: it is half the content area's width from the
//   printable area's left edge, the left margin short of the content's middle on paper without
//   an unprintable border (the window's report).
// - CellStyles::Model: each cell's bold, italic and underline and its text's colour come from
//   the model's font and foreground roles, and a background role's colour fills the cell's
//   interior: the box one device pixel inside its outline on every side (as the header band's
//   face lies inside its edges), so that the ruling stays whole. A translucent colour is laid on
//   white paper. The text is shortened to fit in its own font. Grids other than a model's have
//   no styles.
// - Width::FitPage (the default): every column on every page, the widths scaled together to the
//   content area's width; repeatColumns and pageOrder are not used.
// - Width::Natural: each column at its own width (a view's section widths as the screen shows
//   them, the table program's measured widths), but never narrower than its caption in the
//   header's font or one "W" in the rows' font, whichever is wider, with an inset on each side.
//   A table wider than the content area continues on further pages, column pages, none wider
//   than the content area: the first repeatColumns columns (the key columns) at the left of
//   every one (as many of them as take half the content's width at most, so that each page has
//   room for others), then as many of the following columns as fit, at least one. A column wider
//   than a whole page less the repeated columns is narrowed to that room, its texts shortened as
//   any cell's. Each column page's first page of rows has the title, and the header band as
//   headerBand says (there, or on every page); every page has its footer.
// - Pages of a table wider than a page are numbered over all its column pages in pageOrder: the
//   footers' "Page 5 of 12" counts every page, and fromPage and toPage count in that numbering.
// - Width::FitPages: as Natural, but the report's font (rows, captions and footers, and so the
//   row height) and every column's width scaled by one factor, at most 1, that makes the table
//   at most pagesWide column pages wide; never to a row font below 6 points (a smaller font is
//   not scaled): a table that needs more is split at 6 points as Natural splits it. The title
//   keeps its 12 points.
// - With Natural or FitPages a repeatColumns below 0, and with FitPages a pagesWide below 1,
//   fail with ErrorNumber::InvalidPropertyValue.
struct ReportOptions {
    enum class HeaderBand {
        FirstPage, // below the title on page 1
        EveryPage, // on every page, at the same place; rows follow it
    };
    enum class PageNumbers {
        PageN,    // "Page 3"
        PageNOfM, // "Page 3 of 5"
    };
    // Where the title and the centred footer text are centred: over the content area (Content),
    // or over the content area's width measured from the printable area's left edge, which
    // stands left of the content's centre by the left margin (Printable: the window's report).
    enum class Centring {
        Content,
        Printable,
    };
    enum class CellStyles {
        Model, // the model's font, foreground and background roles, as the view shows them
        Plain, // every cell in the report's own font, black on white
    };

    // What a cell's text does where it is wider than its cell: cut with "..." (Shorten), or
    // broken into lines (Wrap) at its hard line breaks and its script's line-break
    // opportunities, a word wider than the cell between characters, each line narrower than the
    // cell less one inset; every cell of a row is as tall as the row's tallest cell needs (never
    // less than a plain row), its lines at the top one inset down, or centred where the model's
    // text-alignment role says Qt::AlignVCenter. The header band's captions wrap alike and the
    // band grows to its tallest caption on every page that has it. Pages take rows by the running
    // sum of their heights; a row taller than a page's room shows the lines that fit there, the
    // last ending in "...". AsView: Wrap where a view printed with printTable wraps its words
    // (QTableView::wordWrap()), Shorten otherwise, for a model and for the engine's other callers.
    enum class TextOverflow {
        Shorten,
        Wrap,
        AsView,
    };
    // How the columns share the page's width (see above): scaled together to the content area's
    // width (FitPage), at their own widths with the columns that do not fit continued on further
    // pages (Natural), or scaled with the font so that the table is at most pagesWide pages wide,
    // never below a 6-pt row font (FitPages).
    enum class Width {
        FitPage,
        Natural,
        FitPages,
    };
    // The order of the pages of a table wider than a page: every row of the first columns, then
    // the next columns (DownThenAcross, as spreadsheets print), or every column page of the first
    // rows, then the next rows (AcrossThenDown).
    enum class PageOrder {
        DownThenAcross,
        AcrossThenDown,
    };

    HeaderBand headerBand = HeaderBand::FirstPage;
    PageNumbers pageNumbers = PageNumbers::PageN;
    QString footerLeft;  // none when empty
    QString footerRight; // none when empty
    int fromPage = 0;    // first report page printed, from 1; 0: page 1
    int toPage = 0;      // last report page printed; 0: the last page
    CellStyles cellStyles = CellStyles::Model;
    Centring centring = Centring::Content;
    TextOverflow textOverflow = TextOverflow::Shorten;
    int maxLines = 0; // with Wrap: lines a cell shows at most, the last ending in "..." where the
                      // text goes on (the rest shortened as Shorten does); 0 or less: all
    Width width = Width::FitPage;
    int pagesWide = 1;     // with Width::FitPages: column pages at most, from 1
    int repeatColumns = 0; // with Natural or FitPages: the first columns, on every column page
    PageOrder pageOrder = PageOrder::DownThenAcross;
    // The row font's size in points, from MinFontSize to MaxFontSize (another fails with
    // ErrorNumber::InvalidPropertyValue before anything is drawn): rows, captions (bold) and the
    // footer; a row is one and a half lines of it high. The title is 12 points, or this size
    // where it is larger, so that the title is never smaller than the rows.
    double fontSize = 10.0;
    static constexpr double MinFontSize = 4.0;
    static constexpr double MaxFontSize = 72.0;
};

} // namespace zp
