#include "platform/pdf/PdfSyntax.h"

namespace zp {

void PdfSyntax::appendName(QByteArray& out, std::string_view name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    static constexpr std::string_view Delimiters = "()<>[]{}/%#";
    out += '/';
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E || Delimiters.find(c) != std::string_view::npos) {
            const char escaped[3] = {'#', Hex[byte >> 4], Hex[byte & 15]};
            out.append(escaped, 3);
        } else {
            out += c;
        }
    }
}

void PdfSyntax::appendString(QByteArray& out, std::string_view bytes) {
    out += '(';
    for (const char c : bytes) {
        switch (c) {
        case '\\':
        case '(':
        case ')':
            out += '\\';
            out += c;
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    out += ')';
}

QByteArray PdfSyntax::textString(const QString& text) {
    QByteArray out("<FEFF");
    for (QChar c : text)
        appendHex4(out, c.unicode());
    out.append('>');
    return out;
}

} // namespace zp
