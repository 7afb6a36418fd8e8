#include "platform/pdf/PdfArray.h"

#include "platform/pdf/PdfSyntax.h"

namespace zp {

void PdfArray::next() {
    if (items_ > 0)
        out_ += breakEvery_ > 0 && items_ % breakEvery_ == 0 ? '\n' : ' ';
    ++items_;
}

PdfArray& PdfArray::integer(std::int64_t value) {
    next();
    PdfSyntax::appendInt(out_, value);
    return *this;
}

PdfArray& PdfArray::real(std::int64_t milli) {
    next();
    PdfSyntax::appendMilli(out_, milli);
    return *this;
}

PdfArray& PdfArray::name(std::string_view name) {
    next();
    PdfSyntax::appendName(out_, name);
    return *this;
}

PdfArray& PdfArray::ref(PdfRef ref) {
    next();
    PdfSyntax::appendRef(out_, ref);
    return *this;
}

PdfArray& PdfArray::items(QByteArrayView spelt) {
    next();
    out_ += spelt;
    return *this;
}

PdfArray& PdfArray::breakEvery(int count) {
    breakEvery_ = count;
    return *this;
}

} // namespace zp
