#include "platform/core/Utf8Text.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace zp::utf8 {

namespace {

// Length of the valid sequence starting at s[i], or 0 when it is invalid there.
std::size_t validSequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 == 0xE0) {
        need = 2;
        lo = 0xA0;
    } else if (b0 >= 0xE1 && b0 <= 0xEC) {
        need = 2;
    } else if (b0 == 0xED) {
        need = 2;
        hi = 0x9F; // no surrogates
    } else if (b0 >= 0xEE && b0 <= 0xEF) {
        need = 2;
    } else if (b0 == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
        need = 3;
    } else if (b0 == 0xF4) {
        need = 3;
        hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            return 0;
        }
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char low = k == 1 ? lo : 0x80;
        const unsigned char high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) {
            return 0;
        }
    }
    return need + 1;
}

// Bytes an invalid subpart at s[i] covers: the lead byte plus any continuation bytes that were
// still acceptable, so one replacement character stands for them.
std::size_t invalidSubpartLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 == 0xE0) {
        need = 2;
        lo = 0xA0;
    } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
        need = 2;
    } else if (b0 == 0xED) {
        need = 2;
        hi = 0x9F;
    } else if (b0 == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
        need = 3;
    } else if (b0 == 0xF4) {
        need = 3;
        hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t k = 1;
    for (; k <= need && i + k < s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char low = k == 1 ? lo : 0x80;
        const unsigned char high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) {
            break;
        }
    }
    return k;
}

} // namespace

bool isValid(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = validSequenceLength(bytes, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string repaired(std::string_view bytes) {
    if (isValid(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = validSequenceLength(bytes, i);
        if (n != 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += invalidSubpartLength(bytes, i);
        }
    }
    return out;
}

std::vector<std::size_t> characterEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    if (text.empty()) {
        return ends;
    }
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    // Walk UTF-16 boundaries and the UTF-8 byte offset side by side.
    std::size_t byteOffset = 0;
    qsizetype utf16Offset = 0;
    ends.reserve(text.size());
    while (finder.toNextBoundary() != -1) {
        const qsizetype next = finder.position();
        for (; utf16Offset < next; ++utf16Offset) {
            const char16_t u = s[utf16Offset].unicode();
            if (u < 0x80) {
                byteOffset += 1;
            } else if (u < 0x800) {
                byteOffset += 2;
            } else if (QChar::isHighSurrogate(u)) {
                byteOffset += 4;
                ++utf16Offset; // the low surrogate adds nothing more
            } else {
                byteOffset += 3;
            }
        }
        ends.push_back(byteOffset);
    }
    return ends;
}

std::string_view withoutLastCharacter(std::string_view text) {
    // Cluster boundaries can depend on everything before them (runs of regional indicators pair
    // up from the start), so the whole text is segmented.
    const auto ends = characterEnds(text);
    return text.substr(0, ends.size() > 1 ? ends[ends.size() - 2] : 0);
}

} // namespace zp::utf8
