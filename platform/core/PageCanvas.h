#pragma once

#include "platform/core/Colour.h"
#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"

#include <string_view>

namespace zp {

// A box on the page between two corners, in twips, both corners inside it.
struct PageBox {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;

    friend bool operator==(const PageBox&, const PageBox&) = default;
};

// What one page is drawn on, and measured with: all a page's painter needs. Twips, origin at the
// top-left of the printable area, Y downwards. Boxes reach to the far edge of their second
// corner's device pixel; outlines are one device pixel wide, inside the box. A text is drawn with
// the top-left of its line at (x, y). Every call may fail with a zp::Failure.
class PageCanvas : public TextMeasure {
public:
    virtual void fillBox(const PageBox& box, Colour colour) = 0;
    virtual void outlineBox(const PageBox& box, Colour colour) = 0;
    virtual void drawText(float x, float y, std::string_view text, const TextFont& font) = 0;
};

} // namespace zp
