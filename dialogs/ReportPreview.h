#pragma once

#include "dialogs/PreviewPages.h"
#include "dialogs/WindowReport.h"
#include "platform/core/GridComponent.h"
#include "platform/core/PrinterCatalog.h"

#include <memory>
#include <string>

namespace zp {

// The pages of the grid's report under the title as the device's current printer prints them,
// for the preview. The report is laid out at once (see ReportLayout); each page is painted only
// when asked for, by the painter that prints it (PagePainter), its texts measured by the printer
// itself, and its record drawn on the preview's painter by the printers' own path (RecordPainter). Nothing
// is printed, saved or sent, and no document is opened. A failure to lay the report out is a
// zp::Failure, thrown before any page exists; one of a page (a cell that cannot be read) comes
// from painting it. Borrows device and grid: they must outlive the pages, and the grid must not
// change meanwhile. The options are the window's report unless given; a wrapped report
// (TextOverflow::Wrap) is laid out from the top, as far as the pages asked for and a slice at a
// time (PreviewPages::layOutMore), so that its first page shows as soon as its rows are measured.
std::unique_ptr<PreviewPages> previewReport(PrinterCatalog& device, GridComponent& grid,
                                            const std::string& title,
                                            const ReportOptions& options = windowReport());

} // namespace zp
