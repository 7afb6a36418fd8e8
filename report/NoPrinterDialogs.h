#pragma once

#include <memory>

#include "platform/core/ErrorNumbers.h"
#include "report/SelectPrinterDialogFactory.h"

namespace zp {

// The dialog factory for callers that print without any user interaction: a table printed by an
// application, the command-line program, a renderer run. Such a caller never runs the print
// command, the one user of a dialog, so a request for one is the caller's fault and fails as an
// invalid argument instead of showing anything.
class NoPrinterDialogs final : public SelectPrinterDialogFactory {
public:
    std::unique_ptr<SelectPrinterDialog> create() override {
        throw failures::invalidArgument("no printer dialog is shown when printing without user interaction");
    }
};

} // namespace zp
