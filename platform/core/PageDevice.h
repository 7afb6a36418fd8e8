#pragma once

#include <string_view>

#include "platform/core/Colour.h"
#include "platform/core/PageGeometry.h"
#include "platform/core/TextFont.h"
#include "platform/core/TextMeasure.h"

namespace zp {

// A box on the page between two corners, in twips, both corners inside it.
struct PageBox {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;

    friend bool operator==(const PageBox&, const PageBox&) = default;
};

// What the report draws on: the only seam between the report and an output device. Twips, origin
// at the top-left of the printable area, Y downwards. The first output (a box, a text or a new
// page) opens a document; finish ends it and sends or saves it; abandon drops an unfinished one
// so that nothing of it is ever printed (nothing without one). Boxes reach to the far edge of
// their second corner's device pixel; outlines are one device pixel wide, inside the box. A text
// is drawn with the top-left of its line at (x, y). Every call may fail with a zp::Failure, and a
// failed call leaves no document behind it but the one abandon drops.
//
// A new output device implements these nine calls (widthShrinkBound is optional).
class PageDevice : public TextMeasure {
public:
    virtual PageGeometry pageGeometry() = 0;
    virtual void fillBox(const PageBox& box, Colour colour) = 0;
    virtual void outlineBox(const PageBox& box, Colour colour) = 0;
    virtual void drawText(float x, float y, std::string_view text, const TextFont& font) = 0;
    virtual void newPage() = 0;
    virtual void finish() = 0;
    virtual void abandon() = 0;
};

} // namespace zp
