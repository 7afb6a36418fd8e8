#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace zp {

// Where controls go when their font needs more room than their design gives them. Each control
// keeps its design rectangle as the minimum and grows to its need; a control that lay to the
// right of (below) another in the design, with their spans overlapping, keeps at least the
// design's gap to it, moving right (down) as far as that takes; what still overlaps after that
// is moved below what it overlaps. The client area keeps its design size as the minimum and
// grows so that the controls keep the smallest design margin to its right and bottom edges.
// Nothing ever moves left or up, or shrinks: with no need beyond the design the result is the
// design itself.
class FitToFont final {
public:
    struct Result {
        std::vector<QRect> controls; // in the order given
        QSize client;
    };

    // design and needed have one entry per control; a need of 0 in a direction asks for nothing.
    static Result fit(const std::vector<QRect>& design, const std::vector<QSize>& needed, QSize designClient);
};

} // namespace zp
