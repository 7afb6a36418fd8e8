#pragma once

#include "platform/core/GridComponent.h"
#include "platform/core/Screen.h"

#include <string>

namespace zp {

// Widens a grid's last column so that all columns fill the grid: the control's width in screen
// pixels, less a 4-pixel allowance for the frame and less the vertical scroll bar when shown.
// Kept apart from the window so that the arithmetic can be checked on any grid and screen.
class LastColumnFit final {
public:
    // The smallest width worth applying: a result of 24 pixels or less leaves the column alone.
    static constexpr std::int32_t Threshold = 24;

    LastColumnFit(GridComponent& grid, Screen& screen)
        : grid_(grid)
        , screen_(screen) {}

    // Fails with the grid's or the arithmetic's failure, leaving the last column as it was.
    void fitLastColumn();

    // What the window does on every size event: redrawing held while the last column is
    // fitted, then the layout captured as the default layout. Each step runs even when an
    // earlier one failed; a failing step leaves defaultLayout as it was. Nothing is reported.
    void onResize(std::string& defaultLayout) noexcept;

private:
    GridComponent& grid_;
    Screen& screen_;
};

} // namespace zp
