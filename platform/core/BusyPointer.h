#pragma once

#include "platform/core/Screen.h"

namespace zp {

// Shows the busy pointer on a screen for as long as it lives, then the normal one again. Pointer
// settings do not stack, so a guard inside work that already shows the busy pointer is told so and
// leaves the pointer alone: ending it would end the outer busy time too early.
class BusyPointer final {
public:
    enum class Already { Normal, Busy };

    explicit BusyPointer(Screen& screen, Already already = Already::Normal)
        : screen_(screen)
        , set_(already == Already::Normal) {
        if (set_)
            screen_.setMousePointer(MousePointer::Busy);
    }
    ~BusyPointer() {
        if (!set_)
            return;
        try {
            screen_.setMousePointer(MousePointer::Default);
        } catch (...) {
            // The pointer stays busy; nothing more can be done about it here.
        }
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    Screen& screen_;
    bool set_;
};

} // namespace zp
