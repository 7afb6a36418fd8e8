#include "platform/pdf/PdfDict.h"

#include "platform/pdf/PdfSyntax.h"

namespace zp {

void PdfDict::key(std::string_view key) {
    out_ += ' ';
    PdfSyntax::appendName(out_, key);
    out_ += ' ';
}

PdfDict& PdfDict::integer(std::string_view key, std::int64_t value) {
    this->key(key);
    PdfSyntax::appendInt(out_, value);
    return *this;
}

PdfDict& PdfDict::real(std::string_view key, std::int64_t milli) {
    this->key(key);
    PdfSyntax::appendMilli(out_, milli);
    return *this;
}

PdfDict& PdfDict::name(std::string_view key, std::string_view value) {
    this->key(key);
    PdfSyntax::appendName(out_, value);
    return *this;
}

PdfDict& PdfDict::string(std::string_view key, std::string_view value) {
    this->key(key);
    PdfSyntax::appendString(out_, value);
    return *this;
}

PdfDict& PdfDict::textString(std::string_view key, const QString& text) {
    this->key(key);
    out_ += PdfSyntax::textString(text);
    return *this;
}

PdfDict& PdfDict::ref(std::string_view key, PdfRef ref) {
    this->key(key);
    PdfSyntax::appendRef(out_, ref);
    return *this;
}

PdfDict& PdfDict::entries(QByteArrayView spelt) {
    out_ += ' ';
    out_ += spelt;
    return *this;
}

} // namespace zp
