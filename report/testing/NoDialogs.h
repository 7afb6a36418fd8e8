#pragma once

#include <memory>
#include <stdexcept>

#include "report/SelectPrinterDialogFactory.h"

namespace zp::test {

// For callers of the renderer alone: the print command, the one user of a dialog, is never run,
// so asking for one is a fault of the caller.
class NoDialogs final : public SelectPrinterDialogFactory {
public:
    std::unique_ptr<SelectPrinterDialog> create() override {
        throw std::logic_error("no printer dialog is shown here");
    }
};

} // namespace zp::test
