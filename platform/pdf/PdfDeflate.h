#pragma once

#include <QByteArray>

#include <string_view>
#include <vector>

struct libdeflate_compressor;

namespace zp {

// Flate (zlib format) compression of stream data, as PDF's FlateDecode reads it. One object
// compresses on one thread at a time; each worker has its own.
class PdfDeflate final {
public:
    // Measured on the 100,000-row sample report on one core (CPU seconds of the whole print, file
    // bytes): level 1 1.55 s 5.73 MB, 3 0.95-1.38 s 5.46 MB, 6 1.03-1.10 s 5.01 MB, 9 1.58 s
    // 5.01 MB, 12 10.8 s 4.64 MB. 6 is the smallest file short of the slow levels, and no slower.
    static constexpr int DefaultLevel = 6;

    explicit PdfDeflate(int level = DefaultLevel);
    ~PdfDeflate();
    PdfDeflate(const PdfDeflate&) = delete;
    PdfDeflate& operator=(const PdfDeflate&) = delete;

    // The compressed data, in an array of its own size: the working space it is made in is kept
    // for the next call, so that a page on its way holds only what it needs.
    QByteArray compress(std::string_view data);
    QByteArray compress(const QByteArray& data) { return compress(std::string_view(data.constData(), std::size_t(data.size()))); }

private:
    libdeflate_compressor* compressor_;
    std::vector<char> scratch_;
};

} // namespace zp
