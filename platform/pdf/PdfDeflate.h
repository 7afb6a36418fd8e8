#pragma once

#include <QByteArray>

struct libdeflate_compressor;

namespace zp {

// Flate (zlib format) compression of stream data, as PDF's FlateDecode reads it. One object
// compresses on one thread at a time; each worker has its own.
class PdfDeflate final {
public:
    // libdeflate's level 6, as zlib's 6 that Qt's writer used (the level is measured in bench/).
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
