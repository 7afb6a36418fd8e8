#include "platform/printing/PagedPrinterDevice.h"

#include "platform/core/ErrorNumbers.h"

namespace zp {

PagedPrinterDevice::PagedPrinterDevice(QPagedPaintDevice& device, std::string name, std::function<void()> abandon,
                                       std::function<Failure()> cannotStart)
    : printer_(device, std::move(name), std::move(abandon), std::move(cannotStart)) {}

std::vector<PrinterInfo> PagedPrinterDevice::printers() { return {{printer_.deviceName()}}; }

PagedDevicePrinter& PagedPrinterDevice::printer() { return printer_; }

// Nothing is switched: an exactly equal name leaves the printer as it is.
void PagedPrinterDevice::setPrinter(const PrinterInfo& printer) {
    if (printer.deviceName != printer_.deviceName())
        throw failures::printerNotAvailable(printer.deviceName);
}

std::int32_t PagedPrinterDevice::getDeviceCaps(std::int32_t hdc, std::int32_t index) {
    if (hdc != printer_.hDC())
        throw failures::invalidArgument("device context handle " + std::to_string(hdc) + " is not the printer's");
    return printer_.physicalOffset(index);
}

QtScreen& PagedPrinterDevice::screen() { return screen_; }

} // namespace zp
