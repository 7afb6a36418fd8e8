#include "bench/EngineRun.h"

#include "platform/core/GridComponentSource.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "report/GridReport.h"
#include "tests/support/QtPrinterProbe.h"

#include <optional>
#include <stdexcept>

namespace zp::bench {

struct EngineRun::Parts {
    explicit Parts(const QString& folder)
        : device(folder) {
        device.setPrinter(PrinterInfo{QtPrinterCatalog::PdfPrinterName});
    }
    QtPrinterCatalog device;
};

EngineRun::EngineRun(const QString& folder)
    : parts_(std::make_unique<Parts>(folder)) {}

// Defaulted here, where Parts is complete; unique_ptr could not delete it from the header.
EngineRun::~EngineRun() = default;

QString EngineRun::print(GridSource& grid, const std::string& title, const ReportOptions& options,
                         const ReportProgress& progress) {
    parts_->device.setJobName(title);
    try {
        printGridReport(grid, title, parts_->device.printer(), options, progress);
    } catch (const Failure& failure) {
        throw std::runtime_error("the report failed: " + failure.messageText());
    }
    return test::QtPrinterProbe::lastSavedFile(parts_->device.printer());
}

TextMeasure& EngineRun::measure() {
    return parts_->device.printer();
}

QString EngineRun::print(GridComponent& grid, const std::string& title, const ReportOptions& options) {
    GridComponentSource source(grid);
    return print(source, title, options);
}

} // namespace zp::bench
