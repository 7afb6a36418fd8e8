#include "table/ControlCharacters.h"

namespace zp::table::controls {

namespace {

bool leftOutAt(const unsigned char* p, std::size_t i, std::size_t n) {
    const unsigned char b = p[i];
    if (b < 0x20)
        return b != '\t' && b != '\n' && b != '\r';
    if (b == 0x7F)
        return true;
    return b == 0xC2 && i + 1 < n && p[i + 1] >= 0x80 && p[i + 1] < 0xA0; // U+0080 to U+009F
}

// Whether a block may hold one: the loop has no branch, so that the compiler turns it into vector
// compares (C2 also leads common letters such as a no-break space).
constexpr std::size_t Block = 64;
bool suspect(const unsigned char* p) {
    unsigned char found = 0;
    for (std::size_t k = 0; k < Block; ++k) {
        const unsigned char b = p[k];
        found |= static_cast<unsigned char>(((b < 0x20) & (b != '\t') & (b != '\n') & (b != '\r')) |
                                            (b == 0x7F) | (b == 0xC2));
    }
    return found != 0;
}

} // namespace

std::size_t firstLeftOut(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + Block <= n; i += Block)
        if (suspect(p + i))
            for (std::size_t k = i; k < i + Block; ++k)
                if (leftOutAt(p, k, n))
                    return k;
    for (; i < n; ++i)
        if (leftOutAt(p, i, n))
            return i;
    return std::string_view::npos;
}

} // namespace zp::table::controls
