#include "platform/widgets/FitToFont.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace zp {

namespace {

// Half-open spans, so that controls that merely touch do not count as overlapping.
bool spansOverlap(int start1, int length1, int start2, int length2) {
    return start1 < start2 + length2 && start2 < start1 + length1;
}

// Keeps a control's design gap after another one along one axis.
struct Follows {
    std::size_t before;
    std::size_t after;
    int gap;
    bool horizontal;
};

// A follower keeps its design gap up to this: room the design left beyond it may be taken up.
constexpr int MostKeptGap = 6;

std::vector<Follows> designOrder(const std::vector<QRect>& design) {
    std::vector<Follows> order;
    for (std::size_t a = 0; a < design.size(); ++a)
        for (std::size_t b = 0; b < design.size(); ++b) {
            const QRect& first = design[a];
            const QRect& second = design[b];
            if (a == b)
                continue;
            const int rightGap = second.x() - (first.x() + first.width());
            if (rightGap >= 0 && spansOverlap(first.y(), first.height(), second.y(), second.height()))
                order.push_back({a, b, std::min(rightGap, MostKeptGap), true});
            const int belowGap = second.y() - (first.y() + first.height());
            if (belowGap >= 0 && spansOverlap(first.x(), first.width(), second.x(), second.width()))
                order.push_back({a, b, std::min(belowGap, MostKeptGap), false});
        }
    return order;
}

// Moves followers until every design gap holds. A chain of followers is at most as long as
// there are controls, so as many passes settle it; the bound also ends the passes on a design
// whose controls overlap in ways that let followers go round in a circle.
void keepGaps(std::vector<QRect>& placed, const std::vector<Follows>& order) {
    bool again = true;
    for (std::size_t pass = 0; again && pass <= placed.size(); ++pass) {
        again = false;
        for (const Follows& f : order) {
            const QRect& first = placed[f.before];
            QRect& second = placed[f.after];
            if (f.horizontal) {
                const int least = first.x() + first.width() + f.gap;
                if (second.x() < least) {
                    second.moveLeft(least);
                    again = true;
                }
            } else {
                const int least = first.y() + first.height() + f.gap;
                if (second.y() < least) {
                    second.moveTop(least);
                    again = true;
                }
            }
        }
    }
}

// The first overlap left, moving the control that comes later in reading order of the design
// below the other; false when nothing overlaps.
bool separateOne(std::vector<QRect>& placed, const std::vector<QRect>& design) {
    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b) {
            if (!spansOverlap(placed[a].x(), placed[a].width(), placed[b].x(), placed[b].width()) ||
                !spansOverlap(placed[a].y(), placed[a].height(), placed[b].y(), placed[b].height()))
                continue;
            const bool bLater = design[b].y() != design[a].y() ? design[b].y() > design[a].y()
                                                               : design[b].x() > design[a].x();
            const std::size_t upper = bLater ? a : b;
            const std::size_t lower = bLater ? b : a;
            placed[lower].moveTop(placed[upper].y() + placed[upper].height());
            return true;
        }
    return false;
}

// The smallest design distance of a control inside the client from its left (top) edge.
int smallestLeading(const std::vector<QRect>& design, bool horizontal) {
    int margin = std::numeric_limits<int>::max();
    for (const QRect& r : design)
        if (const int start = horizontal ? r.x() : r.y(); start >= 0)
            margin = std::min(margin, start);
    return margin == std::numeric_limits<int>::max() ? 0 : margin;
}

// The smallest design distance from a control to the far edge, among controls inside it.
int smallestMargin(const std::vector<QRect>& design, int clientExtent, bool horizontal) {
    int margin = std::numeric_limits<int>::max();
    for (const QRect& r : design) {
        const int end = horizontal ? r.x() + r.width() : r.y() + r.height();
        if (end <= clientExtent)
            margin = std::min(margin, clientExtent - end);
    }
    return margin == std::numeric_limits<int>::max() ? 0 : margin;
}

} // namespace

QSize FitToFont::needOf(const QWidget& control, Need need) {
    // Styles pad their size hints to a preferred least size (buttons 80 pixels wide, lists as
    // tall as an icon); the design's own sizes stand unless the text itself needs more.
    QSize hint = control.sizeHint();
    const QStyle* style = control.style();
    const int textHeight = control.fontMetrics().height();
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                                 style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
        hint.setWidth(button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + margins);
    } else if (const auto* list = qobject_cast<const QComboBox*>(&control)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        hint.setHeight(
            style->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, textHeight), list).height());
    } else if (const auto* option = qobject_cast<const QRadioButton*>(&control)) {
        hint.setHeight(
            std::max(style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, option), textHeight));
    }
    switch (need) {
    case Need::None:
        return {};
    case Need::Height:
        return {0, hint.height()};
    case Need::Both:
        break;
    }
    return hint;
}

void FitToFont::apply(QWidget& client, QSize designClient, const std::vector<Control>& controls) {
    std::vector<QRect> design;
    std::vector<QSize> needed;
    for (const Control& c : controls) {
        design.push_back(c.widget->geometry());
        needed.push_back(needOf(*c.widget, c.need));
    }
    const Result fitted = fit(design, needed, designClient);
    for (std::size_t i = 0; i < controls.size(); ++i)
        controls[i].widget->setGeometry(fitted.controls[i]);
    client.setFixedSize(fitted.client);
}

FitToFont::Result FitToFont::fit(const std::vector<QRect>& design, const std::vector<QSize>& needed,
                                 QSize designClient) {
    if (design.size() != needed.size())
        throw std::invalid_argument("FitToFont: one need per control");
    Result result;
    result.controls.reserve(design.size());
    const int leftMargin = smallestLeading(design, true);
    const int topMargin = smallestLeading(design, false);
    for (std::size_t i = 0; i < design.size(); ++i) {
        const QRect& d = design[i];
        QRect placed(d.topLeft(), d.size().expandedTo(needed[i]));
        // A control reaching past the left (top) edge has the room from the client's margin to
        // its far edge; needing more, it starts at that margin, never nearer the edge, and grows
        // right (down) from there, never smaller than designed: a font a little wider than the
        // room must not leave it narrower than one that fits.
        if (d.x() < 0) {
            placed.setWidth(d.width());
            if (needed[i].width() > d.x() + d.width() - leftMargin) {
                placed.moveLeft(leftMargin);
                placed.setWidth(std::max(needed[i].width(), d.width()));
            }
        }
        if (d.y() < 0) {
            placed.setHeight(d.height());
            if (needed[i].height() > d.y() + d.height() - topMargin) {
                placed.moveTop(topMargin);
                placed.setHeight(std::max(needed[i].height(), d.height()));
            }
        }
        result.controls.push_back(placed);
    }

    const std::vector<Follows> order = designOrder(design);
    keepGaps(result.controls, order);
    // Each separation moves one control down for good, so there are at most as many rounds as
    // pairs of controls.
    for (std::size_t round = 0; round < design.size() * design.size() && separateOne(result.controls, design);
         ++round)
        keepGaps(result.controls, order);

    int right = 0, bottom = 0;
    for (const QRect& r : result.controls) {
        right = std::max(right, r.x() + r.width());
        bottom = std::max(bottom, r.y() + r.height());
    }
    result.client =
        designClient.expandedTo(QSize(right + smallestMargin(design, designClient.width(), true),
                                      bottom + smallestMargin(design, designClient.height(), false)));
    return result;
}

} // namespace zp
