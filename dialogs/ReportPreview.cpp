#include "dialogs/ReportPreview.h"

#include <optional>
#include <utility>

#include "dialogs/PdfDocumentPages.h"

namespace zp {

std::unique_ptr<PreviewPages> previewReport(GridReport& report, QtPrinterDevice& device, GridComponent& grid,
                                            const std::string& title) {
    std::optional<QByteArray> pdf = device.preview([&] { return report.printReport(grid, title); });
    if (!pdf)
        return nullptr;
    return std::make_unique<PdfDocumentPages>(std::move(*pdf));
}

} // namespace zp
