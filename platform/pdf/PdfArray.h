#pragma once

#include "platform/pdf/PdfRef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <string_view>

namespace zp {

class PdfDict;

// The items of a PDF array, written into a buffer as they are given, one space apart ("[0 0
// 612 792]"). Reals are thousandths (PdfSyntax::appendMilli). PdfDict::array opens and closes one.
class PdfArray final {
public:
    explicit PdfArray(QByteArray& out)
        : out_(out) {}

    PdfArray& integer(std::int64_t value);
    PdfArray& real(std::int64_t milli);
    PdfArray& name(std::string_view name);
    PdfArray& ref(PdfRef ref);
    // Items made elsewhere, already spelt (a font's widths), as one item.
    PdfArray& items(QByteArrayView spelt);
    // A line break instead of the space before every count-th item, so that a long array (a
    // page tree's kids) keeps its lines short.
    PdfArray& breakEvery(int count);

private:
    void next();

    QByteArray& out_;
    int items_ = 0;
    int breakEvery_ = 0;
};

} // namespace zp
