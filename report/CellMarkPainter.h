#pragma once

#include "platform/core/CellMarks.h"
#include "platform/core/PageRecord.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <optional>

namespace zp {

// A cell's marks as a view shows them, at the start of the cell: its check box one inset in
// from the cell's left edge, then its decoration one inset further, each as high as a line of
// the row font (an image keeps its proportions), centred in the band as a line of text is; the
// text then starts one inset after the last of them. A mark that would reach past the cell's
// interior is left out, with the marks after it. A cell without marks keeps its whole width.
class CellMarkPainter final {
public:
    // Where one cell's marks go, and the room they leave its text.
    struct Placed {
        std::int32_t textLeft = 0; // the left edge of the text's room, as a cell's left edge
        double textWidth = 0;      // its width, as a column's
        std::optional<PageBox> checkBox;
        std::optional<PageBox> decoration;
    };

    static Placed place(const PagePlan& plan, const PlannedColumn& column, std::int32_t top,
                        const CellMarks& marks);
    // The placed marks into the record: the check box (a frame, white inside) with a tick
    // (checked) or a filled inner square (partly checked), then the image or the swatch.
    static void record(PageRecord& record, const PagePlan& plan, const Placed& placed,
                       const CellMarks& marks);
};

} // namespace zp
