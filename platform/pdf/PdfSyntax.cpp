/*
 * Rounds lengths to whole thousandths, halves away from zero, and spells text as hex UTF-16 units,
 * surrogates included.
 */
#include "platform/pdf/PdfSyntax.h"

#include <cmath>

namespace zp {

std::int64_t PdfSyntax::toMilli(double value) { return std::llround(value * 1000.0); }

QByteArray PdfSyntax::textString(const QString& text) {
    QByteArray out("<FEFF");
    for (QChar c : text)
        appendHex4(out, c.unicode());
    out.append('>');
    return out;
}

} // namespace zp
