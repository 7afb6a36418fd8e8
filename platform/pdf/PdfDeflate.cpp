#include "platform/pdf/PdfDeflate.h"

#include <libdeflate.h>

#include <new>

namespace zp {

PdfDeflate::PdfDeflate(int level) : compressor_(libdeflate_alloc_compressor(level)) {
    if (!compressor_)
        throw std::bad_alloc();
}

PdfDeflate::~PdfDeflate() { libdeflate_free_compressor(compressor_); }

QByteArray PdfDeflate::compress(const QByteArray& data) {
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, std::size_t(data.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    const std::size_t size =
        libdeflate_zlib_compress(compressor_, data.constData(), std::size_t(data.size()), out.data(), bound);
    out.truncate(qsizetype(size)); // never 0: the bound always fits
    return out;
}

} // namespace zp
