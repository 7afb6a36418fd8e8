#pragma once

#include "dialogs/SelectPrinterDialog.h"

#include <memory>

namespace zp {

// Makes a new printer selection dialog for each print command: PrinterDialogFactory for the
// application, scripted dialogs for tests.
class SelectPrinterDialogFactory {
public:
    virtual ~SelectPrinterDialogFactory() = default;
    virtual std::unique_ptr<SelectPrinterDialog> create() = 0;
};

} // namespace zp
