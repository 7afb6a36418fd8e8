#pragma once

#include "platform/core/PageImage.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zp {

// The images of one document, each numbered once by its content (the same pixels drawn by any
// page, from any record, are one image object): numbered in the order the document's pages,
// taken in page order, first draw them, on the thread that writes the document.
class PdfImages final {
public:
    struct Numbered {
        int number;
        bool first; // no page before drew it: its object is still to be written
    };
    Numbered number(const std::shared_ptr<const PageImage>& image);

private:
    std::vector<std::shared_ptr<const PageImage>> numbered_;
    std::unordered_multimap<std::uint64_t, int> byHash_;
};

inline PdfImages::Numbered PdfImages::number(const std::shared_ptr<const PageImage>& image) {
    const auto [from, to] = byHash_.equal_range(image->hash());
    for (auto it = from; it != to; ++it)
        if (*numbered_[std::size_t(it->second)] == *image)
            return {it->second, false};
    numbered_.push_back(image);
    const int number = int(numbered_.size() - 1);
    byHash_.emplace(image->hash(), number);
    return {number, true};
}

} // namespace zp
