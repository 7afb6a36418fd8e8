#pragma once

#include <ZorvanePrint/ZorvanePrintGlobal.h>

#include <QString>

#include <cstdint>
#include <string>

class QAbstractItemModel;
class QHeaderView;
class QPagedPaintDevice;
class QTableView;

namespace zp {

// What became of one printed table: number 0 and no description when the report was printed to
// its end; otherwise the failure's number and description, the form in which the application may
// show it.
struct ZORVANEPRINT_EXPORT PrintResult {
    std::int32_t number = 0;
    std::string description;

    bool succeeded() const { return number == 0; }
    // "<number>  <description>", empty on success.
    std::string messageText() const;
};

// Prints the table as a paginated, ruled report on a paint device the application set up: a
// QPrinter (as QPrintDialog left it, or the one QPrintPreviewDialog's paintRequested hands over)
// or a QPdfWriter. The report has the title (underlined, when not empty), a raised header band
// with the column captions, one ruled band per row with texts shortened with "..." until they
// fit, and a "Page N" footer on every page; the columns are scaled to the page's width.
//
// The view's overload prints its model's columns as its horizontal header shows them (visual
// order, hidden sections left out, section widths as proportions); the model's overload the same
// with the given header, or every column in model order without one. Rows are
// the model's top level, all of them (a lazy model fetches the rest first).
//
// Synchronous, on the GUI thread; shows the busy cursor meanwhile and no message box, ever.
// Nothing is written to the model. A device the application left unnamed (QPrinter::docName,
// QPdfWriter::title) carries the title as the document's name while it prints. On failure the unfinished document is abandoned (a QPrinter
// aborts its job) and the failure comes back; a model that changes shape while it prints fails
// with 35610. Never throws.
ZORVANEPRINT_EXPORT PrintResult printTable(const QTableView& view, const QString& title, QPagedPaintDevice& device) noexcept;
ZORVANEPRINT_EXPORT PrintResult printTable(QAbstractItemModel& model, const QString& title,
                                           QPagedPaintDevice& device, const QHeaderView* header = nullptr) noexcept;

} // namespace zp
