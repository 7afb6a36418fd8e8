#pragma once

#include "platform/pdf/PdfRef.h"

#include <QByteArray>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zp {

// How numbers, names and strings are spelt in a PDF file. Lengths are kept as whole
// thousandths of a point, so that every position is exact, written the same whatever the
// machine, and relative moves add up to the absolute ones. The appending functions take a
// QByteArray or a std::string (what a content stream is built in, as it appends characters
// one by one far faster).
class PdfSyntax final {
public:
    // A thousandths-scaled value as a decimal without trailing zeros ("12.5", "-0.004", "3").
    template <typename Buffer> static void appendMilli(Buffer& out, std::int64_t milli) {
        char buffer[32];
        char* p = buffer;
        // The magnitude unsigned, so that INT64_MIN (what toMilli gives a NaN) is spelt too.
        auto magnitude = static_cast<std::uint64_t>(milli);
        if (milli < 0) {
            *p++ = '-';
            magnitude = 0 - magnitude;
        }
        p = std::to_chars(p, buffer + 24, magnitude / 1000).ptr;
        if (const int fraction = int(magnitude % 1000); fraction != 0) {
            *p++ = '.';
            *p++ = char('0' + fraction / 100);
            *p++ = char('0' + fraction / 10 % 10);
            *p++ = char('0' + fraction % 10);
            while (p[-1] == '0')
                --p;
        }
        out.append(buffer, static_cast<decltype(out.size())>(p - buffer));
    }
    template <typename Buffer> static void appendInt(Buffer& out, std::int64_t value) {
        char buffer[24];
        const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, static_cast<decltype(out.size())>(end - buffer));
    }
    // Four hex digits.
    template <typename Buffer> static void appendHex4(Buffer& out, std::uint32_t value) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        const char digits[4] = {Hex[(value >> 12) & 15], Hex[(value >> 8) & 15], Hex[(value >> 4) & 15],
                                Hex[value & 15]};
        out.append(digits, 4);
    }
    // "12 0 R".
    template <typename Buffer> static void appendRef(Buffer& out, PdfRef ref) {
        appendInt(out, ref.number);
        out += ' ';
        appendInt(out, ref.generation);
        out.append(" R", 2);
    }
    // A name, "/Type": a byte that is not a regular character (white space, a delimiter, '#',
    // anything outside printable ASCII) is written as '#' and two hex digits.
    static void appendName(QByteArray& out, std::string_view name);
    // A literal string, "(Adobe)": backslash, parentheses and the line ends escaped, so that
    // any bytes read back as they were.
    static void appendString(QByteArray& out, std::string_view bytes);
    // value to the nearest whole number, halves away from zero: exactly std::llround, inline
    // and without a library call, as it is taken for every coordinate and glyph advance. A NaN,
    // an infinity or a value past the int64 range gives INT64_MIN, as llround does on x86-64.
    static std::int64_t rounded(double value) {
        const double magnitude = std::fabs(value); // a mask, no call
        // From 2^52 on every double is whole; past 2^63 (and for NaN) there is no int64.
        if (!(magnitude < 0x1p52))
            return magnitude < 0x1p63 ? static_cast<std::int64_t>(value) : INT64_MIN;
        const auto whole = static_cast<std::int64_t>(value);    // toward zero
        const double rest = value - static_cast<double>(whole); // exact below 2^52
        // Without branches: a fraction is as likely over a half as under it.
        return whole + static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5);
    }
    // value rounded to the nearest thousandth.
    static std::int64_t toMilli(double value) { return rounded(value * 1000.0); }
    // A text string (the document information's): UTF-16BE with a byte order mark, in hex.
    static QByteArray textString(const QString& text);
};

} // namespace zp
