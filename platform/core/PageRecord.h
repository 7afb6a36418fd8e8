#pragma once

#include "platform/core/Colour.h"
#include "platform/core/TextFont.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zp {

// A box on the page between two corners, in twips, both corners inside it.
struct PageBox {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;

    friend bool operator==(const PageBox&, const PageBox&) = default;
};

// One page's drawing as the report painted it, the one form every output renders (the report's
// own PDF writer, Qt's painter for an application's device and the preview, the tests' log): a
// plain value, made on any thread, kept, copied or rendered as often as wanted. Twips, origin at
// the top-left of the printable area, Y downwards; items in the order drawn, each over the ones
// before it.
// - Fill: the box, reaching to the far edge of its second corner's device pixel.
// - Outline: the same box's frame, one device pixel wide, inside it.
// - Text: one line of text with the top-left of its line at (x, y), in its font and colour; the
//   output shapes it with the faces it measured it with.
// A new primitive is a new item here; each output's render then has to say how it draws it (a
// visit that misses one does not compile).
class PageRecord final {
public:
    struct Fill {
        PageBox box;
        Colour colour;
    };
    struct Outline {
        PageBox box;
        Colour colour;
    };
    struct Text {
        float x;
        float y;
        std::string text;
        TextFont font;
    };
    using Item = std::variant<Fill, Outline, Text>;

    void fill(const PageBox& box, Colour colour) { items_.emplace_back(Fill{box, colour}); }
    void outline(const PageBox& box, Colour colour) { items_.emplace_back(Outline{box, colour}); }
    void text(float x, float y, std::string text, const TextFont& font) {
        items_.emplace_back(Text{x, y, std::move(text), font});
    }

    const std::vector<Item>& items() const { return items_; }
    bool empty() const { return items_.empty(); }

    friend bool operator==(const PageRecord&, const PageRecord&) = default;

private:
    std::vector<Item> items_;
};

// For std::visit over a record's items: one callable per kind.
template <typename... Draw> struct PageItemVisitor : Draw... { using Draw::operator()...; };
template <typename... Draw> PageItemVisitor(Draw...) -> PageItemVisitor<Draw...>;

} // namespace zp
