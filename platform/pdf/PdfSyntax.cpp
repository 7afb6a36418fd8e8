#include "platform/pdf/PdfSyntax.h"

#include <charconv>
#include <cmath>

namespace zp {

void PdfSyntax::appendInt(QByteArray& out, std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, qsizetype(end - buffer));
}

void PdfSyntax::appendMilli(QByteArray& out, std::int64_t milli) {
    if (milli < 0) {
        out.append('-');
        milli = -milli;
    }
    appendInt(out, milli / 1000);
    int fraction = int(milli % 1000);
    if (fraction == 0)
        return;
    char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    int length = 4;
    while (digits[length - 1] == '0')
        --length;
    out.append(digits, length);
}

std::int64_t PdfSyntax::toMilli(double value) { return std::llround(value * 1000.0); }

void PdfSyntax::appendHex4(QByteArray& out, std::uint32_t value) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    const char digits[4] = {Hex[(value >> 12) & 15], Hex[(value >> 8) & 15], Hex[(value >> 4) & 15], Hex[value & 15]};
    out.append(digits, 4);
}

QByteArray PdfSyntax::textString(const QString& text) {
    QByteArray out("<FEFF");
    for (QChar c : text)
        appendHex4(out, c.unicode());
    out.append('>');
    return out;
}

} // namespace zp
