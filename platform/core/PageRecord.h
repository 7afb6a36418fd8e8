#pragma once

#include "platform/core/Colour.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/PageImage.h"
#include "platform/core/TextFont.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
//   output shapes it with the faces it measured it with, or draws the glyphs the measuring
//   device kept of it (TextMeasure::keepShaped) when the output is that device's.
// - Line: a straight stroke from (x1, y1) to (x2, y2), width twips wide, with round ends (a
//   check box's tick).
// - Image: the image's pixels scaled into the box, which reaches as a Fill's does; its pixels
//   are shared, never copied, by every record that holds it.
// A new primitive is a new item here; each output's render then has to say how it draws it (a
// visit that misses one does not compile).
class PageRecord final {
public:
    struct Fill {
        PageBox box;
        Colour colour;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    struct Outline {
        PageBox box;
        Colour colour;
        friend bool operator==(const Outline&, const Outline&) = default;
    };
    // Its characters are the record's (text()): a page's texts are one block.
    struct Text {
        float x;
        float y;
        std::uint32_t from;
        std::uint32_t length;
        TextFont font;
        std::uint64_t shaped; // what the measuring device kept of it; 0: nothing
        // The same text at the same place in the same font, whatever was kept of it.
        friend bool operator==(const Text& a, const Text& b) {
            return a.x == b.x && a.y == b.y && a.from == b.from && a.length == b.length && a.font == b.font;
        }
    };
    struct Line {
        float x1, y1, x2, y2;
        float width;
        Colour colour;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Image {
        PageBox box;
        std::shared_ptr<const PageImage> pixels; // never null
        // The same box and the same pixels, shared or not.
        friend bool operator==(const Image& a, const Image& b) {
            return a.box == b.box && (a.pixels == b.pixels || *a.pixels == *b.pixels);
        }
    };
    using Item = std::variant<Fill, Outline, Text, Line, Image>;

    void fill(const PageBox& box, Colour colour) { items_.emplace_back(Fill{box, colour}); }
    void outline(const PageBox& box, Colour colour) { items_.emplace_back(Outline{box, colour}); }
    void line(float x1, float y1, float x2, float y2, float width, Colour colour) {
        items_.emplace_back(Line{x1, y1, x2, y2, width, colour});
    }
    // failures::invalidArgument (ArgumentNotOptional) without pixels.
    void image(const PageBox& box, std::shared_ptr<const PageImage> pixels) {
        if (!pixels)
            throw failures::invalidArgument("an image without pixels");
        items_.emplace_back(Image{box, std::move(pixels)});
    }
    // Fails with Overflow past 4 GiB of text on one page.
    void text(float x, float y, std::string_view text, const TextFont& font, std::uint64_t shaped = 0);

    const std::vector<Item>& items() const { return items_; }
    std::string_view text(const Text& item) const {
        return std::string_view(texts_).substr(item.from, item.length);
    }
    bool empty() const { return items_.empty(); }

    friend bool operator==(const PageRecord& a, const PageRecord& b);

private:
    std::vector<Item> items_;
    std::string texts_;
};

inline void PageRecord::text(float x, float y, std::string_view text, const TextFont& font,
                             std::uint64_t shaped) {
    if (texts_.size() + text.size() > UINT32_MAX)
        throw failures::overflow();
    items_.emplace_back(Text{x, y, std::uint32_t(texts_.size()), std::uint32_t(text.size()), font, shaped});
    texts_.append(text);
}

// Records are the same when they draw the same: the same items, each text with the same characters.
inline bool operator==(const PageRecord& a, const PageRecord& b) {
    if (a.items_.size() != b.items_.size())
        return false;
    for (std::size_t i = 0; i < a.items_.size(); ++i) {
        const PageRecord::Item &x = a.items_[i], &y = b.items_[i];
        if (x.index() != y.index())
            return false;
        if (const auto* t = std::get_if<PageRecord::Text>(&x)) {
            const auto& u = std::get<PageRecord::Text>(y);
            if (t->x != u.x || t->y != u.y || !(t->font == u.font) || a.text(*t) != b.text(u))
                return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

// For std::visit over a record's items: one callable per kind.
template <typename... Draw> struct PageItemVisitor : Draw... { using Draw::operator()...; };
template <typename... Draw> PageItemVisitor(Draw...) -> PageItemVisitor<Draw...>;

} // namespace zp
