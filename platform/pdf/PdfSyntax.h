#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace zp {

// How numbers, names and strings are spelt in a PDF file. Lengths are kept as whole
// thousandths of a point, so that every position is exact, written the same whatever the
// machine, and relative moves add up to the absolute ones.
class PdfSyntax final {
public:
    // A thousandths-scaled value as a decimal without trailing zeros ("12.5", "-0.004", "3").
    static void appendMilli(QByteArray& out, std::int64_t milli);
    static void appendInt(QByteArray& out, std::int64_t value);
    // value rounded to the nearest thousandth.
    static std::int64_t toMilli(double value);
    // A text string (the document information's): UTF-16BE with a byte order mark, in hex.
    static QByteArray textString(const QString& text);
    static void appendHex4(QByteArray& out, std::uint32_t value); // four hex digits
};

} // namespace zp
