#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "platform/core/Failure.h"
#include "platform/core/MessageBox.h"

namespace zp {

inline constexpr const char* ApplicationTitle = "ZorvanePrint";

// The one guard at a Qt event boundary: a failure that nothing handled is shown to the user
// ("<number>  <description>" under the application's title) and the application goes on.
// Exceptions must never unwind through Qt's event loop.
template <typename Handler> void runGuarded(MessageBox& messages, Handler&& handler) noexcept {
    try {
        try {
            std::forward<Handler>(handler)();
        } catch (const Failure& failure) {
            messages.show(failure.messageText(), ApplicationTitle);
        } catch (const std::bad_alloc&) {
            messages.show("7  Out of memory", ApplicationTitle);
        } catch (const std::exception& e) {
            messages.show(std::string("51  Internal error: ") + e.what(), ApplicationTitle);
        }
    } catch (...) {
        // Showing the message failed as well; there is nothing left to tell the user with.
    }
}

} // namespace zp
