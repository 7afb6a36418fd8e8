#pragma once

// Compressed fixtures made by the tests with each format's own library, as its command-line tool
// makes them (zstd with a content checksum, as zstd(1) writes it).

#include <QByteArray>
#include <QString>
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

namespace zp::test {

enum class Packing { Gzip, Bzip2, Xz, Zstd };

inline QString packingName(Packing packing) {
    switch (packing) {
    case Packing::Gzip:
        return QStringLiteral("gzip");
    case Packing::Bzip2:
        return QStringLiteral("bzip2");
    case Packing::Xz:
        return QStringLiteral("xz");
    case Packing::Zstd:
        return QStringLiteral("zstd");
    }
    return {};
}

// One gzip member, bzip2 stream, xz stream or zstd frame holding text.
inline QByteArray packed(Packing packing, const QByteArray& text) {
    QByteArray out;
    switch (packing) {
    case Packing::Gzip: {
        z_stream z{};
        if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            qFatal("deflateInit2 failed");
        out.resize(qsizetype(deflateBound(&z, uLong(text.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
        z.avail_in = uInt(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            qFatal("deflate failed");
        out.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        break;
    }
    case Packing::Bzip2: {
        unsigned length = unsigned(text.size() + text.size() / 100 + 600);
        out.resize(qsizetype(length));
        if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.constData()),
                                     unsigned(text.size()), 9, 0, 0) != BZ_OK)
            qFatal("BZ2_bzBuffToBuffCompress failed");
        out.resize(qsizetype(length));
        break;
    }
    case Packing::Xz: {
        out.resize(qsizetype(lzma_stream_buffer_bound(std::size_t(text.size()))));
        std::size_t length = 0;
        if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                    reinterpret_cast<const uint8_t*>(text.constData()),
                                    std::size_t(text.size()), reinterpret_cast<uint8_t*>(out.data()), &length,
                                    std::size_t(out.size())) != LZMA_OK)
            qFatal("lzma_easy_buffer_encode failed");
        out.resize(qsizetype(length));
        break;
    }
    case Packing::Zstd: {
        ZSTD_CCtx* c = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
        out.resize(qsizetype(ZSTD_compressBound(std::size_t(text.size()))));
        const std::size_t length = ZSTD_compress2(c, out.data(), std::size_t(out.size()), text.constData(),
                                                  std::size_t(text.size()));
        ZSTD_freeCCtx(c);
        if (ZSTD_isError(length))
            qFatal("ZSTD_compress2 failed");
        out.resize(qsizetype(length));
        break;
    }
    }
    return out;
}

} // namespace zp::test
