#pragma once

#include "platform/core/PrinterCatalog.h"
#include "platform/devices/PaintDevicePrinter.h"
#include "platform/devices/QtScreen.h"

#include <QPagedPaintDevice>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zp {

// The printer catalog the report needs, around one application-owned paged paint device (see
// PaintDevicePrinter): its one printer is that device, listed under the given name. Choosing any other
// printer fails with PrinterNotAvailable. The screen is the application's (busy cursor while the report
// prints).
class PaintDeviceCatalog final : public PrinterCatalog {
public:
    PaintDeviceCatalog(QPagedPaintDevice& device, std::string name, std::function<void()> abandon = {},
                       std::function<Failure()> cannotStart = {});

    // PrinterCatalog
    std::vector<PrinterInfo> printers() override;
    PaintDevicePrinter& printer() override;
    void setPrinter(const PrinterInfo& printer) override;
    QtScreen& screen() override;

private:
    PaintDevicePrinter printer_;
    QtScreen screen_;
};

} // namespace zp
