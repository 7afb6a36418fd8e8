#pragma once

#include <QByteArray>

struct libdeflate_compressor;

namespace zp {

// Flate (zlib format) compression of stream data, as PDF's FlateDecode reads it. One object
// compresses on one thread at a time; each worker has its own.
class PdfDeflate final {
public:
    // Chosen by measuring the report's pages: level 6 of libdeflate is both faster than and as
    // small as zlib's 6 (what Qt's writer used); higher levels cost far more time for a few
    // percent, lower ones grow the file past today's.
    static constexpr int DefaultLevel = 6;

    explicit PdfDeflate(int level = DefaultLevel);
    ~PdfDeflate();
    PdfDeflate(const PdfDeflate&) = delete;
    PdfDeflate& operator=(const PdfDeflate&) = delete;

    QByteArray compress(const QByteArray& data);

private:
    libdeflate_compressor* compressor_;
};

} // namespace zp
