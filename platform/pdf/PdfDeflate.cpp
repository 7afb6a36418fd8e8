#include "platform/pdf/PdfDeflate.h"

#include <libdeflate.h>
#include <new>

namespace zp {

PdfDeflate::PdfDeflate(int level)
    : compressor_(libdeflate_alloc_compressor(level)) {
    if (!compressor_)
        throw std::bad_alloc();
}

PdfDeflate::~PdfDeflate() {
    libdeflate_free_compressor(compressor_);
}

QByteArray PdfDeflate::compress(std::string_view data) {
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, data.size());
    if (scratch_.size() < bound)
        scratch_.resize(bound);
    const std::size_t size =
        libdeflate_zlib_compress(compressor_, data.data(), data.size(), scratch_.data(), bound);
    return QByteArray(scratch_.data(), qsizetype(size)); // never 0: the bound always fits
}

} // namespace zp
