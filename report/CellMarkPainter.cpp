#include "report/CellMarkPainter.h"

#include "platform/core/CheckedMath.h"
#include "report/ReportLayout.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

constexpr Colour MarkInk = colour::rgb(0, 0, 0);
constexpr Colour BoxFace = colour::rgb(255, 255, 255);

PageBox inside(const PageBox& box, float by) {
    return PageBox{box.x1 + by, box.y1 + by, box.x2 - by, box.y2 - by};
}

} // namespace

CellMarkPainter::Placed CellMarkPainter::place(const PagePlan& plan, const PlannedColumn& column,
                                               std::int32_t top, const CellMarks& marks) {
    Placed placed{column.cellLeft, column.width, std::nullopt, std::nullopt};
    if (marks.empty())
        return placed;
    const std::int32_t inset = checked::mul16(layout::InsetPixels, plan.pixelX);
    const auto side = static_cast<std::int32_t>(std::lround(plan.rowHeight / layout::RowHeightPerW));
    // On the line a text of the row takes: centred in the band, then one device pixel down.
    const std::int32_t y1 = checked::add32(top, (plan.rowHeight - side) / 2 + plan.pixelY);
    const std::int32_t y2 = checked::add32(y1, side - plan.pixelY);
    const std::int32_t end = checked::sub32(column.cellRight, plan.pixelX); // the interior's last pixel
    std::int32_t x = column.cellLeft;
    // A mark of this width, one inset after what is before it, where it fits.
    const auto take = [&](std::int32_t width) -> std::optional<PageBox> {
        const std::int64_t left = std::int64_t(x) + inset;
        const std::int64_t right = left + width - plan.pixelX;
        if (width < plan.pixelX || right > end)
            return std::nullopt;
        x = static_cast<std::int32_t>(right + plan.pixelX);
        return PageBox{float(left), float(y1), float(right), float(y2)};
    };
    if (marks.check) {
        placed.checkBox = take(side);
        if (!placed.checkBox)
            return placed;
    }
    if (marks.image) {
        const double width = double(side) * marks.image->width() / marks.image->height();
        placed.decoration = take(static_cast<std::int32_t>(std::min(std::lround(width), long(end))));
    } else if (marks.swatch) {
        placed.decoration = take(side);
    }
    placed.textLeft = x;
    placed.textWidth = column.width - (x - column.cellLeft);
    return placed;
}

void CellMarkPainter::record(PageRecord& record, const PagePlan& plan, const Placed& placed,
                             const CellMarks& marks) {
    if (placed.checkBox) {
        const PageBox& box = *placed.checkBox;
        const float side = box.x2 - box.x1 + float(plan.pixelX);
        // A frame about as strong as a view's on the screen, white inside as a view's box is.
        const float frame = std::max(float(std::max(plan.pixelX, plan.pixelY)), std::round(side / 14.0f));
        record.fill(box, MarkInk);
        record.fill(inside(box, frame), BoxFace);
        if (*marks.check == CheckMark::Checked) {
            // A tick: down to the lower third, then up to the far corner.
            const float width = std::max(side / 8.0f, float(plan.pixelX));
            const float ax = box.x1 + side * 0.22f, ay = box.y1 + side * 0.52f;
            const float bx = box.x1 + side * 0.42f, by = box.y1 + side * 0.72f;
            const float cx = box.x1 + side * 0.78f, cy = box.y1 + side * 0.28f;
            record.line(ax, ay, bx, by, width, MarkInk);
            record.line(bx, by, cx, cy, width, MarkInk);
        } else if (*marks.check == CheckMark::PartlyChecked) {
            record.fill(inside(box, std::ceil(side / 4.0f)), MarkInk);
        }
    }
    if (placed.decoration) {
        if (marks.image)
            record.image(*placed.decoration, marks.image);
        else if (marks.swatch)
            record.fill(*placed.decoration, *marks.swatch);
    }
}

} // namespace zp
