#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/PrinterDevice.h"

namespace zp::table {

// A printer device that passes everything on to another one and counts the pages of the
// current document, for the progress line.
class PageCountingDevice final : public PrinterDevice {
public:
    explicit PageCountingDevice(PrinterDevice& device);
    ~PageCountingDevice() override;

    std::int32_t pages() const; // pages begun in the current document, 0 before any output

    std::vector<PrinterInfo> printers() override;
    Printer& printer() override;
    void setPrinter(const PrinterInfo& printer) override;
    std::int32_t getDeviceCaps(std::int32_t hdc, std::int32_t index) override;
    Screen& screen() override;

private:
    class CountingPrinter;
    PrinterDevice& device_;
    std::unique_ptr<CountingPrinter> printer_;
};

} // namespace zp::table
