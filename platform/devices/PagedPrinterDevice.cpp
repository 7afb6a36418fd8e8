#include "platform/devices/PagedPrinterDevice.h"

#include "platform/core/ErrorNumbers.h"

namespace zp {

PagedPrinterDevice::PagedPrinterDevice(QPagedPaintDevice& device, std::string name,
                                       std::function<void()> abandon, std::function<Failure()> cannotStart)
    : printer_(device, std::move(name), std::move(abandon), std::move(cannotStart)) {}

std::vector<PrinterInfo> PagedPrinterDevice::printers() {
    return {{printer_.deviceName()}};
}

PagedDevicePrinter& PagedPrinterDevice::printer() {
    return printer_;
}

void PagedPrinterDevice::setPrinter(const PrinterInfo& printer) {
    if (printer.deviceName != printer_.deviceName())
        throw failures::printerNotAvailable(printer.deviceName);
}

QtScreen& PagedPrinterDevice::screen() {
    return screen_;
}

} // namespace zp
