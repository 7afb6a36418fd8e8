#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace zp {

// Where controls go when their font needs more room than their design gives them. Each control
// keeps its design rectangle as the minimum and grows to its need; a control that lay to the
// right of (below) another in the design, with their spans overlapping, keeps at least the
// design's gap to it (up to 6 pixels: wider design gaps may be taken up), moving right (down)
// as far as that takes; what still overlaps after that is moved below what it overlaps. The client area keeps
// its design size as the minimum and grows so that the controls keep the smallest design margin to its right
// and bottom edges. Nothing ever moves left or up, or shrinks: with no need beyond the design the result is
// the design itself. A control that reaches past the client's left (top) edge has the room from the client's
// margin (the smallest design distance of the controls inside from that edge) to its far edge; needing more,
// it starts at that margin, so that its text never comes nearer the edge than the design's, and grows right
// (down), moving what follows.
class FitToFont final {
public:
    // Which of its font's needs a control takes: none (a grid, which scrolls), its height only
    // (a text box, a list whose entries may be long), or its width as well (captions).
    enum class Need { None, Height, Both };
    struct Control {
        QWidget* widget;
        Need need;
    };

    // Fits controls that stand at their design geometry in client, whose design size is
    // designClient: moves and grows them as fit() says and fixes the client at its new size.
    static void apply(QWidget& client, QSize designClient, const std::vector<Control>& controls);

    // What the control's font and text need, in the control's own style: a push button its
    // caption and the style's margins, a list one line of text in its frame, an option button
    // its circle and one line of text, anything else its size hint.
    static QSize needOf(const QWidget& control, Need need);

    struct Result {
        std::vector<QRect> controls; // in the order given
        QSize client;
    };

    // design and needed have one entry per control; a need of 0 in a direction asks for nothing.
    static Result fit(const std::vector<QRect>& design, const std::vector<QSize>& needed, QSize designClient);
};

} // namespace zp
