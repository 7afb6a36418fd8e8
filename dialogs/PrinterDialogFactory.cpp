/*
 * Builds each printer dialog from two borrowed references, which must outlive the factory and the
 * dialogs it hands out.
 */
#include "dialogs/PrinterDialogFactory.h"

#include "dialogs/PrinterDialog.h"

namespace zp {

PrinterDialogFactory::PrinterDialogFactory(PrinterDevice& device, MessageBox& messages)
    : device_(device)
    , messages_(messages) {}

std::unique_ptr<SelectPrinterDialog> PrinterDialogFactory::create() {
    return std::make_unique<PrinterDialog>(device_, messages_);
}

} // namespace zp
