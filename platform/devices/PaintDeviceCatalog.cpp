#include "platform/devices/PaintDeviceCatalog.h"

#include "platform/core/ErrorNumbers.h"

namespace zp {

PaintDeviceCatalog::PaintDeviceCatalog(QPagedPaintDevice& device, std::string name,
                                       std::function<void()> abandon, std::function<Failure()> cannotStart)
    : printer_(device, std::move(name), std::move(abandon), std::move(cannotStart)) {}

std::vector<PrinterInfo> PaintDeviceCatalog::printers() {
    return {{printer_.deviceName()}};
}

PaintDevicePrinter& PaintDeviceCatalog::printer() {
    return printer_;
}

void PaintDeviceCatalog::setPrinter(const PrinterInfo& printer) {
    if (printer.deviceName != printer_.deviceName())
        throw failures::printerNotAvailable(printer.deviceName);
}

QtScreen& PaintDeviceCatalog::screen() {
    return screen_;
}

} // namespace zp
