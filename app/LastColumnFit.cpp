#include "app/LastColumnFit.h"

#include "platform/core/CheckedMath.h"

namespace zp {

namespace {

// Runs one step of the resize handler: whatever it raises is dropped, the next step still runs.
template <typename Step> void discardingFailures(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
        // Deliberately silent: a grid that cannot be fitted keeps its widths.
    }
}

} // namespace

void LastColumnFit::fitLastColumn() {
    const std::int32_t last = checked::sub32(grid_.columnCount(), 1);
    // Every column but the last counts, hidden or not, wherever it is displayed.
    std::int32_t sum = 0;
    for (std::int32_t column = 0; column < last; ++column)
        sum = checked::add32(sum, grid_.columnWidth(column));

    const float twipsPerPixel = screen_.twipsPerPixelX();
    const bool scrollBarShown = grid_.verticalScrollBar().visible();
    const std::int32_t scrollBarWidth = grid_.verticalScrollBar().width();
    const float gridTwips = grid_.width();

    double spare = checked::divide(gridTwips, twipsPerPixel) - 4.0 - sum;
    if (scrollBarShown)
        spare -= scrollBarWidth;
    const std::int32_t width = checked::toInt32(spare);
    if (width > Threshold)
        grid_.setColumnWidth(last, width);
}

void LastColumnFit::onResize(std::string& defaultLayout) noexcept {
    discardingFailures([&] { grid_.beginUpdate(); });
    discardingFailures([&] { fitLastColumn(); });
    discardingFailures([&] { grid_.endUpdate(); });
    discardingFailures([&] { defaultLayout = grid_.columnLayout(); });
}

} // namespace zp
