#include "dialogs/PrinterDialogFactory.h"

#include "dialogs/PrinterDialog.h"

namespace zp {

PrinterDialogFactory::PrinterDialogFactory(PrinterCatalog& catalog, MessageBox& messages)
    : catalog_(catalog)
    , messages_(messages) {}

std::unique_ptr<SelectPrinterDialog> PrinterDialogFactory::create() {
    return std::make_unique<PrinterDialog>(catalog_, messages_);
}

} // namespace zp
