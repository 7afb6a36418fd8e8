#pragma once

#include "platform/core/ErrorNumbers.h"
#include "platform/core/MessageBox.h"

#include <utility>

namespace zp {

inline constexpr const char* ApplicationTitle = "ZorvanePrint";

// The one guard at a Qt event boundary: a failure that nothing handled is shown to the user
// ("<number>  <description>" under the application's title) and the application goes on.
// Exceptions must never unwind through Qt's event loop.
template <typename Handler> void runGuarded(MessageBox& messages, Handler&& handler) noexcept {
    try {
        try {
            std::forward<Handler>(handler)();
        } catch (...) {
            messages.show(failures::ofCurrentException().messageText(), ApplicationTitle);
        }
    } catch (...) {
        // Showing the message failed as well; there is nothing left to tell the user with.
    }
}

} // namespace zp
