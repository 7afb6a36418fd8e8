#pragma once

#include <QString>
#include <ZorvanePrint/ErrorNumber.h>
#include <ZorvanePrint/ReportOptions.h>
#include <ZorvanePrint/ZorvanePrintGlobal.h>
#include <cstdint>
#include <string>
#include <vector>

class QAbstractItemModel;
class QHeaderView;
class QPagedPaintDevice;
class QTableView;

namespace zp {

// What became of one printed table: number 0 and no description when the report was printed to
// its end; otherwise the failure's number (one of ErrorNumber) and its description in plain
// words, the form in which the application may show it.
struct ZORVANEPRINT_EXPORT PrintResult {
    std::int32_t number = 0;
    std::string description;
    // What a printed report's reader should know, one sentence each: characters that no
    // installed font has (printed as empty boxes), naming a Debian package whose font has them;
    // numbers too wide for their cells, naming each column whose numbers were printed smaller
    // or shown as "###" (a number is never cut). Texts in scripts the report's font lacks are
    // printed in an installed font that has them.
    std::vector<std::string> warnings;

    bool succeeded() const { return number == 0; }
    // The number as the library's enum: ErrorNumber::NoError on success.
    ErrorNumber error() const { return static_cast<ErrorNumber>(number); }
    // The description, empty on success.
    QString errorString() const { return QString::fromStdString(description); }
    // "<number>  <description>", empty on success.
    std::string messageText() const;
    QString message() const { return QString::fromStdString(messageText()); }
};

// Prints the table as a paginated, ruled report on a paint device the application set up: a
// QPrinter (as QPrintDialog left it, or the one QPrintPreviewDialog's paintRequested hands over)
// or a QPdfWriter. The report has the title (underlined, when not empty), a raised header band
// with the column captions (each shortened with "..." to stay inside its cell), one ruled band
// per row with texts shortened with "..." until they fit (after the cell's check box and
// decoration icon, where the model has them, as the view draws them), and a "Page N" footer on
// every page; the columns are scaled to the page's width. A number (a display value that is a
// number, a date or a time) is never shortened: one too wide for its cell prints smaller, down to
// 70 % of the row font, or as "###" where even that is too wide, and is told in the warnings.
//
// The view's overload prints what the view shows: its model's columns as its horizontal header
// shows them (visual order, hidden sections left out, section widths as proportions, or as the
// screen shows them with ReportOptions::Width::Natural and FitPages), the rows it
// shows in its order (rows it hides left out), each cell's text as the view's delegate displays
// it (QStyledItemDelegate::displayText in the locale the view gives its items: its own, without
// group separators), captions aligned by the header's text-alignment role. The model's overload
// prints the same columns with the given header, or every column in model order without one, and
// every row, its texts as the standard delegate displays them in the default locale. Rows are the
// model's top level (a lazy model fetches the rest first).
//
// What it reads of each cell, by role (the view shows the same): Qt::DisplayRole, the text (as
// above); Qt::TextAlignmentRole, the text's place in its cell, left, centred or right (left when
// unset), and with wrapped texts Qt::AlignVCenter centres the lines down the row;
// Qt::FontRole, its bold, italic and underline (the family and size are the report's own);
// Qt::ForegroundRole and Qt::BackgroundRole, the text's colour and the cell's fill (see
// ReportOptions::CellStyles); Qt::CheckStateRole, a check box before the text; and
// Qt::DecorationRole, an icon, pixmap or image (at the view's icon size) or a colour's swatch
// before the text. Of the horizontal header it reads each section's Qt::DisplayRole (the caption)
// and Qt::TextAlignmentRole (else the header's default alignment), and without a header view
// Qt::SizeHintRole for a column's width. Nothing else is read: the vertical header (the rows'
// labels or numbers) is not printed, nor tooltips, status tips or roles of the application's own.
//
// The page is the device's as the application set it up: its page layout's paper size and
// orientation (QPageLayout::pageSize, orientation; QPrintDialog and QPageSetupDialog set them),
// and its resolution (a finer device counts the report's device pixels at 300 dpi at most). Where
// the page layout's margins
// (QPageLayout::margins) are at least the report's own on every side (half an inch left and
// right, a quarter inch at the top, a tenth at the bottom), the report fills the area inside
// them: the table from the left margin to the right one, the title's top at the top margin (the
// header band's without a title), the footer's line ending at the bottom margin; in full-page
// mode too. Margins narrower on any side, as Qt's default 10 points and a printer's unprintable
// border are, are taken for the printable area, and the report keeps the built-in printers'
// rule: its own margins from the paper's edges, no nearer than the printable area's top-left
// corner.
//
// The options shape the report (see ReportOptions; the default ones print the report described
// here). With ReportOptions::TextOverflow::AsView the view's overload wraps the cells' texts
// (TextOverflow::Wrap) where the view wraps its words (QTableView::wordWrap(), true by default)
// and shortens them otherwise; the model's overload, with no view to ask, shortens them. A QPrinter's print
// range, as QPrintDialog left it, counts too: with a page range (fromPage() to toPage()) it prints those
// report pages in place of the options' range; with the selection, the view's overload prints the rows that
// hold a selected cell. Copies and collation are the device's own, as Qt set them.
//
// Failures come back in plain words: a table with no column to print (none at all, or every one
// hidden), and a selection printed that holds no row the view shows, fail with
// ErrorNumber::NothingToPrint before anything is drawn; a QPrinter that cannot
// start its output file fails with ErrorNumber::FileNotWritable, naming the file and the system's
// reason.
//
// Synchronous, on the GUI thread; shows the busy cursor meanwhile and no message box, ever.
// Nothing is written to the model. A device the application left unnamed (QPrinter::docName,
// QPdfWriter::title) carries the title as the document's name while it prints, and is left
// unnamed again afterwards; a name the application set stays. On failure the unfinished document
// is abandoned (a QPrinter aborts its job; on a CUPS queue, where Qt sends what was drawn even
// so, the job it sent is cancelled) and the failure comes back; a model that changes
// shape while it prints fails with ErrorNumber::GridChanged. Never throws.
//
// A QPrinter writing PDF into a file it was given by name (outputFileName): the file is read back
// once printed, and a file that did not take the whole document (a full disk, a file size limit)
// fails with ErrorNumber::FileNotWritable naming it and the reason. After any failure once the document
// began, that file is removed, so no partial document is left under the chosen name. A QPdfWriter tells
// nobody which file or device it writes into: what its device refused is the application's to check
// (QIODevice::errorString(), QFileDevice::error()), and the device stays the application's.
ZORVANEPRINT_EXPORT PrintResult printTable(const QTableView& view, const QString& title,
                                           QPagedPaintDevice& device,
                                           const ReportOptions& options = ReportOptions()) noexcept;
ZORVANEPRINT_EXPORT PrintResult printTable(QAbstractItemModel& model, const QString& title,
                                           QPagedPaintDevice& device, const QHeaderView* header = nullptr,
                                           const ReportOptions& options = ReportOptions()) noexcept;

} // namespace zp
