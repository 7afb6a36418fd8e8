#include "bench/EngineRun.h"

#include <stdexcept>

#include "platform/printing/QtPrinterDevice.h"
#include "platform/testing/RecordingMessageBox.h"
#include "report/SelectPrinterDialogFactory.h"
#include "report/modZorvanePrint.h"

namespace zp::bench {

namespace {

class NoDialogs final : public SelectPrinterDialogFactory {
public:
    std::unique_ptr<SelectPrinterDialog> create() override { return nullptr; }
};

} // namespace

struct EngineRun::Parts {
    explicit Parts(const QString& folder)
        : device(folder), report(device, messages, dialogs) {
        device.setPrinter(PrinterInfo{QtPrinterDevice::PdfPrinterName});
    }
    QtPrinterDevice device;
    RecordingMessageBox messages;
    NoDialogs dialogs;
    modZorvanePrint report;
};

EngineRun::EngineRun(const QString& folder)
    : parts_(std::make_unique<Parts>(folder)) {}

EngineRun::~EngineRun() = default;

QString EngineRun::print(GridComponent& grid, const std::string& title) {
    parts_->device.setJobName(title);
    if (!parts_->report.printGridReport(grid, title)) {
        const auto& shown = parts_->messages.messages();
        throw std::runtime_error("the report failed: " + (shown.empty() ? std::string("?") : shown.back().text));
    }
    return parts_->device.printer().lastSavedFile();
}

} // namespace zp::bench
