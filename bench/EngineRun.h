#pragma once

#include "platform/core/GridComponent.h"
#include "platform/core/GridSource.h"
#include "platform/core/TextMeasure.h"
#include "report/GridReport.h"

#include <QString>
#include <ZorvanePrint/ReportOptions.h>
#include <memory>
#include <string>

namespace zp::bench {

// The report engine on the Qt printer catalog's "Save as PDF" printer, writing into a folder.
// Making it (the device asks the print server for its queues) is kept apart from printing.
class EngineRun final {
public:
    explicit EngineRun(const QString& folder);
    ~EngineRun();

    // Prints the grid and returns the PDF written; throws std::runtime_error with the report's
    // message when the report failed.
    QString print(GridSource& grid, const std::string& title, const ReportOptions& options = {},
                  const ReportProgress& progress = {});
    QString print(GridComponent& grid, const std::string& title, const ReportOptions& options = {});
    // What the printer measures texts with, as a program lays its columns out before printing.
    TextMeasure& measure();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace zp::bench
