#pragma once

#include <memory>

#include "report/SelectPrinterDialog.h"

namespace zp {

// Makes a new printer selection dialog for each print command. The report layer declares it and
// the dialogs layer implements it, so the report never depends on widgets.
class SelectPrinterDialogFactory {
public:
    virtual ~SelectPrinterDialogFactory() = default;
    virtual std::unique_ptr<SelectPrinterDialog> create() = 0;
};

} // namespace zp
