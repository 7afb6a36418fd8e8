#pragma once

#include <memory>
#include <string>

#include "dialogs/PreviewPages.h"
#include "platform/core/GridComponent.h"
#include "platform/printing/QtPrinterDevice.h"
#include "report/GridReport.h"

namespace zp {

// The pages of the grid's report under the title as the device's current printer prints them,
// for the preview: nothing is printed, saved or sent. Null when the report failed; report has
// then shown the failure. Borrows all three: they must outlive the pages.
std::unique_ptr<PreviewPages> previewReport(GridReport& report, QtPrinterDevice& device, GridComponent& grid,
                                            const std::string& title);

} // namespace zp
