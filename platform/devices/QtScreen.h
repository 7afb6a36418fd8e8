#pragma once

#include "platform/core/Screen.h"

namespace zp {

// The screen of the Qt application: the busy cursor as an application override cursor (set
// once, restored only if we set it), twips per pixel from the primary screen's logical dots
// per inch (15 at 96).
class QtScreen final : public Screen {
public:
    QtScreen() = default;
    ~QtScreen() override; // restores the cursor if we set it
    QtScreen(const QtScreen&) = delete;
    QtScreen& operator=(const QtScreen&) = delete;

    void setMousePointer(MousePointer pointer) override;
    bool busy() const { return busy_; } // the busy cursor is ours and showing
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

private:
    bool busy_ = false;
};

} // namespace zp
