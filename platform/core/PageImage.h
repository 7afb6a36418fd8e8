#pragma once

#include "platform/core/ErrorNumbers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zp {

// The pixels of an image a page draws (a cell's icon): width by height, row by row from the
// top, each 0xAARRGGBB with its colour not multiplied by its alpha (Qt's QImage::Format_ARGB32).
// Immutable once made and shared between the records that draw it (make), so a record of a
// hundred icons stays cheap to copy; its hash is of its size and pixels, worked out once, so
// that outputs find the same image again by its content (a PDF writes each once).
class PageImage final {
public:
    // failures::invalidArgument (ArgumentNotOptional) unless both sides are at least one pixel
    // and pixels holds width * height.
    static std::shared_ptr<const PageImage> make(std::int32_t width, std::int32_t height,
                                                 std::vector<std::uint32_t> pixels);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    std::uint64_t hash() const { return hash_; }
    bool opaque() const { return opaque_; } // every pixel's alpha is 255

    // The same size and pixels.
    friend bool operator==(const PageImage& a, const PageImage& b) {
        return a.hash_ == b.hash_ && a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
    }

private:
    PageImage(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> pixels);

    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint32_t> pixels_;
    std::uint64_t hash_ = 0;
    bool opaque_ = true;
};

inline std::shared_ptr<const PageImage> PageImage::make(std::int32_t width, std::int32_t height,
                                                        std::vector<std::uint32_t> pixels) {
    if (width < 1 || height < 1 || pixels.size() != std::size_t(width) * std::size_t(height))
        throw failures::invalidArgument("an image's pixels do not make its size");
    return std::shared_ptr<const PageImage>(new PageImage(width, height, std::move(pixels)));
}

inline PageImage::PageImage(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> pixels)
    : width_(width)
    , height_(height)
    , pixels_(std::move(pixels)) {
    // FNV-1a over the size and each pixel: the same on every run, so logs can show it.
    constexpr std::uint64_t Prime = 0x100000001b3u;
    std::uint64_t h = 0xcbf29ce484222325u;
    const auto mix = [&](std::uint32_t word) {
        for (int b = 0; b < 4; ++b) {
            h ^= (word >> (8 * b)) & 0xFFu;
            h *= Prime;
        }
    };
    mix(std::uint32_t(width_));
    mix(std::uint32_t(height_));
    for (const std::uint32_t p : pixels_) {
        mix(p);
        opaque_ = opaque_ && (p >> 24) == 0xFFu;
    }
    hash_ = h;
}

} // namespace zp
