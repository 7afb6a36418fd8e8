#include "bench/EngineRun.h"

#include <stdexcept>

#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/RecordingMessageBox.h"
#include "report/GridReport.h"
#include "report/NoPrinterDialogs.h"
#include "tests/support/QtPrinterProbe.h"

namespace zp::bench {

struct EngineRun::Parts {
    explicit Parts(const QString& folder)
        : device(folder), report(device, messages, dialogs) {
        device.setPrinter(PrinterInfo{QtPrinterDevice::PdfPrinterName});
    }
    QtPrinterDevice device;
    RecordingMessageBox messages;
    NoPrinterDialogs dialogs;
    GridReport report;
};

EngineRun::EngineRun(const QString& folder)
    : parts_(std::make_unique<Parts>(folder)) {}

EngineRun::~EngineRun() = default;

QString EngineRun::print(GridComponent& grid, const std::string& title) {
    parts_->device.setJobName(title);
    if (!parts_->report.printReport(grid, title)) {
        const auto& shown = parts_->messages.messages();
        throw std::runtime_error("the report failed: " + (shown.empty() ? std::string("?") : shown.back().text));
    }
    return test::QtPrinterProbe::lastSavedFile(parts_->device.printer());
}

} // namespace zp::bench
