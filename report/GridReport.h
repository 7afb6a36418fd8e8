#pragma once

#include "platform/core/Failure.h"
#include "platform/core/GridSource.h"
#include "platform/core/PageDevice.h"
#include "report/PagePlan.h"

#include <ZorvanePrint/ReportOptions.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zp {

// Observers of one report, each optional; called on the report's thread (pageStarted before the
// page's cells are read, where pages are painted on other threads; a wrapped report painted as its
// rows are measured reads them before its pages are known, and tells each page as it hands it
// over). A failure an observer throws stops the report as any other does.
struct ReportProgress {
    // Once laid out, before anything is drawn; the plan lives until the report returns. A wrapped
    // report painted as its rows are measured (see WrappedPainter) is told its plan before its
    // rows' pages are summed: pagesCounted is false, and page() knows no more than the plain rows'.
    std::function<void(const PagePlan&)> planned;
    std::function<void(std::int32_t page)> pageStarted; // before each printed page is painted
};

// What a printed report tells its reader besides its pages; never a failure.
struct ReportNotes {
    // One sentence each, in the report's words: the numbers printed smaller than their cells'
    // font or shown as "#" marks, by column (NumberFits::warning). Empty when there is nothing
    // to tell.
    std::vector<std::string> warnings;
};

// The report engine's one entry, which the window's print command, the library's printTable and
// the table tool all call: lays out the grid's visible columns in display order and all its rows
// (see ReportLayout), then paints the pages the options ask for (all by default) in order (see
// PagePainter), renders each page's record on the device and finishes the document; wrapped rows
// are measured first, or, on a device's workers, as the pages are painted (WrappedPainter). The default
// options print the report as it always was. On a device that makes pages on other threads too
// (PageDevice::parallelPages) the pages are painted and made on as many threads as it asks for, from cells
// read on the caller's thread (see ParallelPainter), into the same document.
//
// Returns once the document was finished, with what the reader should know of it. On any failure (of the
// grid, the device, an observer, the options, or the report's own arithmetic: overflow, division by zero, a
// null cell) nothing runs after the failing step but the clean-up: the unfinished document is abandoned, so
// that nothing of it is ever printed, and the failure is thrown as the zp::Failure it is, that one and no
// other (a failing clean-up is not told; an exception of another kind becomes the Failure
// failures::ofCurrentException makes of it). Shows nothing. The grid is only read, on the
// caller's thread.
ReportNotes printGridReport(GridSource& grid, const std::string& title, PageDevice& device,
                            const ReportOptions& options = {}, const ReportProgress& progress = {});

// The report laid out on the device as printGridReport lays it out, with nothing drawn and no
// document opened: what a preview paints its pages from (one at a time, with PagePainter). Only
// measures through the device. Failures are zp::Failure.
PagePlan planGridReport(GridSource& grid, const std::string& title, PageDevice& device,
                        const ReportOptions& options = {});

// The same plan but, with wrapped rows (PagePlan::wraps), without their pages: no row is read,
// and the rows' pages are the caller's to sum (RowPaging over plan.rows.room(), the rows'
// heights from wrappedHeights), as a preview does from the top, as far as it shows.
PagePlan planGridReportColumns(GridSource& grid, const std::string& title, PageDevice& device,
                               const ReportOptions& options = {});

} // namespace zp
