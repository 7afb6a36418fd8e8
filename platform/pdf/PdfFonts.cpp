#include "platform/pdf/PdfFonts.h"

#include <algorithm>

namespace zp {

namespace {
constexpr std::size_t RecentFaces = 16;
}

PdfFonts::Use PdfFonts::use(const QRawFont& face) {
    for (const auto& [raw, index] : recent_)
        if (raw == face)
            return {index, fonts_[std::size_t(index)].get()};
    const QByteArray key = PdfFont::keyOf(face);
    int index = int(std::find(keys_.begin(), keys_.end(), key) - keys_.begin());
    if (index == int(keys_.size())) {
        auto font = std::make_unique<PdfFont>(face);
        fonts_.push_back(std::move(font));
        keys_.push_back(key);
    }
    if (recent_.size() >= RecentFaces)
        recent_.erase(recent_.begin());
    recent_.emplace_back(face, index);
    return {index, fonts_[std::size_t(index)].get()};
}

int PdfFonts::count() const {
    return int(fonts_.size());
}

const PdfFont& PdfFonts::font(int index) const {
    return *fonts_[std::size_t(index)];
}

} // namespace zp
