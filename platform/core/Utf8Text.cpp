#include "platform/core/Utf8Text.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>
#include <cstring>

namespace zp::utf8 {

namespace {

// What a lead byte promises: how many continuation bytes follow, and the range the first of them
// must lie in (narrower than 80..BF where overlongs, surrogates or code points past U+10FFFF
// would otherwise slip through). need == -1 marks a byte that cannot start a sequence.
struct Lead {
    int need;
    unsigned char lo;
    unsigned char hi;
};

Lead leadOf(unsigned char b0) {
    if (b0 < 0x80) {
        return {0, 0x80, 0xBF};
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return {1, 0x80, 0xBF};
    }
    if (b0 == 0xE0) {
        return {2, 0xA0, 0xBF};
    }
    if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
        return {2, 0x80, 0xBF};
    }
    if (b0 == 0xED) {
        return {2, 0x80, 0x9F};
    }
    if (b0 == 0xF0) {
        return {3, 0x90, 0xBF};
    }
    if (b0 >= 0xF1 && b0 <= 0xF3) {
        return {3, 0x80, 0xBF};
    }
    if (b0 == 0xF4) {
        return {3, 0x80, 0x8F};
    }
    return {-1, 0, 0};
}

// How many bytes from s[i] on form a well-formed prefix of the sequence its lead byte starts.
std::size_t acceptedBytes(std::string_view s, std::size_t i, const Lead& lead) {
    std::size_t k = 1;
    for (; k <= static_cast<std::size_t>(lead.need) && i + k < s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char low = k == 1 ? lead.lo : 0x80;
        const unsigned char high = k == 1 ? lead.hi : 0xBF;
        if (b < low || b > high) {
            break;
        }
    }
    return k;
}

// Length of the valid sequence starting at s[i], or 0 when it is invalid there.
std::size_t validSequenceLength(std::string_view s, std::size_t i) {
    const Lead lead = leadOf(static_cast<unsigned char>(s[i]));
    if (lead.need < 0) {
        return 0;
    }
    const std::size_t accepted = acceptedBytes(s, i, lead);
    return accepted == static_cast<std::size_t>(lead.need) + 1 ? accepted : 0;
}

// Bytes an invalid subpart at s[i] covers: the lead byte plus any continuation bytes that were
// still acceptable, so one replacement character stands for them.
std::size_t invalidSubpartLength(std::string_view s, std::size_t i) {
    const Lead lead = leadOf(static_cast<unsigned char>(s[i]));
    return lead.need < 0 ? 1 : acceptedBytes(s, i, lead);
}

} // namespace

bool isValid(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Most text is ASCII: eight bytes without a high bit at a time, then one at a time.
        std::uint64_t word;
        if (bytes.size() - i >= sizeof word) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = validSequenceLength(bytes, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::size_t completeLength(std::string_view bytes) {
    // A lead byte needs at most three continuation bytes, so only the last three can be cut off.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        return leadOf(b).need >= static_cast<int>(back) ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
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
        // Qt 6.4 can report a boundary between the halves of a surrogate pair (after a virama
        // sequence, for one); the walk completes the pair, so the next boundary adds nothing.
        if (ends.empty() || byteOffset > ends.back()) {
            ends.push_back(byteOffset);
        }
    }
    return ends;
}

} // namespace zp::utf8
