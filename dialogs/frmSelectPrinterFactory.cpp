/*
 * Hands each new dialog the same device and message box references, so both must still exist
 * whenever create() runs.
 */
#include "dialogs/frmSelectPrinterFactory.h"

#include "dialogs/frmSelectPrinter.h"

namespace zp {

frmSelectPrinterFactory::frmSelectPrinterFactory(PrinterDevice& device, MessageBox& messages)
    : device_(device)
    , messages_(messages) {}

std::unique_ptr<SelectPrinterDialog> frmSelectPrinterFactory::create() {
    return std::make_unique<frmSelectPrinter>(device_, messages_);
}

} // namespace zp
