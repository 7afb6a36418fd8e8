#pragma once

#include <memory>

#include "platform/core/MessageBox.h"
#include "platform/core/PrinterDevice.h"
#include "report/SelectPrinterDialogFactory.h"

namespace zp {

// Gives the print command a new frmSelectPrinter for every print request.
class frmSelectPrinterFactory final : public SelectPrinterDialogFactory {
public:
    frmSelectPrinterFactory(PrinterDevice& device, MessageBox& messages);

    std::unique_ptr<SelectPrinterDialog> create() override;

private:
    PrinterDevice& device_;
    MessageBox& messages_;
};

} // namespace zp
