#include "platform/pdf/PdfFonts.h"

#include <algorithm>

namespace zp {

const PdfFont* PdfFonts::face(const QRawFont& raw) {
    const QByteArray key = PdfFont::keyOf(raw);
    // Held while a new face is read too, so threads asking for the same face share one PdfFont.
    const std::lock_guard lock(mutex_);
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found != keys_.end())
        return faces_[std::size_t(found - keys_.begin())].get();
    // If reading throws, neither vector has grown, and their indexes still match.
    faces_.push_back(std::make_unique<PdfFont>(raw));
    keys_.push_back(key);
    return faces_.back().get();
}

int PdfFonts::number(const PdfFont* font) {
    const auto found = std::find(numbered_.begin(), numbered_.end(), font);
    if (found != numbered_.end())
        return int(found - numbered_.begin());
    numbered_.push_back(font);
    return int(numbered_.size() - 1);
}

int PdfFonts::count() const {
    return int(numbered_.size());
}

const PdfFont& PdfFonts::font(int index) const {
    return *numbered_[std::size_t(index)];
}

} // namespace zp
