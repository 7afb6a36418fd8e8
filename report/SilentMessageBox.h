#pragma once

#include <string_view>

#include "platform/core/MessageBox.h"

namespace zp {

// The message box for callers that print without any user interaction and learn of a failure
// from what the print call returns: it shows nothing and keeps nothing.
class SilentMessageBox final : public MessageBox {
public:
    void show(std::string_view, std::string_view) override {}
};

} // namespace zp
