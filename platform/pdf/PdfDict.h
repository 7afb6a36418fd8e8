#pragma once

#include "platform/pdf/PdfArray.h"
#include "platform/pdf/PdfRef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <string_view>

namespace zp {

// A PDF dictionary written into a buffer as its entries are given: keys are names (given
// without their slash), values typed. write() opens and closes it, "<< /Type /Page >>"; a nested
// dictionary or array is written by the function given for it, so none is left open.
//
//     PdfDict::write(out, [&](PdfDict& d) {
//         d.name("Type", "Page").ref("Parent", pages);
//         d.array("MediaBox", [&](PdfArray& a) { a.integer(0).integer(0).real(width).real(height); });
//     });
class PdfDict final {
public:
    template <typename Entries> static void write(QByteArray& out, Entries&& entries) {
        out += "<<";
        PdfDict dict(out);
        entries(dict);
        out += " >>";
    }

    PdfDict& integer(std::string_view key, std::int64_t value);
    PdfDict& real(std::string_view key, std::int64_t milli); // thousandths
    PdfDict& name(std::string_view key, std::string_view value);
    PdfDict& string(std::string_view key, std::string_view value);  // a literal string, escaped
    PdfDict& textString(std::string_view key, const QString& text); // PdfSyntax::textString
    PdfDict& ref(std::string_view key, PdfRef ref);
    // Entries made elsewhere, already spelt (a font descriptor's metrics).
    PdfDict& entries(QByteArrayView spelt);
    template <typename Items> PdfDict& array(std::string_view key, Items&& items) {
        this->key(key);
        out_ += '[';
        PdfArray array(out_);
        items(array);
        out_ += ']';
        return *this;
    }
    template <typename Entries> PdfDict& dict(std::string_view key, Entries&& entries) {
        this->key(key);
        write(out_, std::forward<Entries>(entries));
        return *this;
    }

private:
    explicit PdfDict(QByteArray& out)
        : out_(out) {}
    void key(std::string_view key);

    QByteArray& out_;
};

} // namespace zp
