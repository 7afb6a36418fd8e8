#pragma once

#include "dialogs/SelectPrinterDialogFactory.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PrinterCatalog.h"

#include <memory>

namespace zp {

// Gives the print command a new PrinterDialog for every print request.
class PrinterDialogFactory final : public SelectPrinterDialogFactory {
public:
    PrinterDialogFactory(PrinterCatalog& catalog, MessageBox& messages);

    std::unique_ptr<SelectPrinterDialog> create() override;

private:
    PrinterCatalog& catalog_;
    MessageBox& messages_;
};

} // namespace zp
