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
    // Measured on the sample report's content streams (one core; milliseconds per MB of content,
    // compressed size as a share of it): level 1 2.6 ms 9.6 %, 2 3.5 ms 9.0 %, 3 3.6 ms 9.0 %,
    // 4 3.8 ms 8.6 %, 5 4.5 ms 8.5 %, 6 5.9 ms 8.4 %, 7 7.8 ms 8.1 %, 9 12.6 ms 8.4 %. On one core
    // the compression is a fifth of a report's time at level 6; 4 takes a third less of it for a
    // file some 5 % larger (still two thirds of Qt's writer's).
    static constexpr int DefaultLevel = 4;

    explicit PdfDeflate(int level = DefaultLevel);
    ~PdfDeflate();
    PdfDeflate(const PdfDeflate&) = delete;
    PdfDeflate& operator=(const PdfDeflate&) = delete;

    // The compressed data, in an array of its own size: the working space it is made in is kept
    // for the next call, so that a page on its way holds only what it needs.
    QByteArray compress(std::string_view data);
    QByteArray compress(const QByteArray& data) {
        return compress(std::string_view(data.constData(), std::size_t(data.size())));
    }

private:
    libdeflate_compressor* compressor_;
    std::vector<char> scratch_;
};

} // namespace zp
