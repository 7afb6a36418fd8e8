#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zp::table {

// The compressed forms an input may come in, told by their first bytes whatever its name.
enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// A compressed input expanded as its bytes come, piece by piece, through the format's own library
// (zlib, libbz2, liblzma, libzstd), the expanded bytes handed on a buffer at a time. Every member
// or frame is read: several gzip members, bzip2 streams, xz streams or zstd frames one after the
// other are one text. Damaged data, and data that ends inside a member or frame, fail with
// InputError naming the input and what is wrong.
//
// An input may expand to at most ExpansionBound::of(its size) bytes, and to no more than the
// free space given: what would pass either fails with InputError before it is handed on, so a
// small file made to expand without end never fills the disk.
class Decompression final {
public:
    // The bytes an input needs for its form to be told.
    static constexpr std::size_t SignatureBytes = 10;
    // first: the input's first bytes, at least SignatureBytes of them unless it is shorter.
    static Compression of(std::string_view first);
    // "gzip", "bzip2", "xz", "zstd".
    static const char* nameOf(Compression compression);
    // name less a suffix that says it is compressed (.gz, .bz2, .xz, .zst), so that
    // "people.tsv.gz" reads as "people.tsv".
    static std::string withoutSuffix(const std::string& name);

    using Output = std::function<void(const char* data, std::size_t length)>;
    // name: the input as messages name it. knownSize: its size when known (a file), else 0, and
    // the bound follows the bytes fed so far. freeBytes: the free space the output goes to.
    Decompression(Compression compression, const std::string& name, std::uint64_t knownSize,
                  std::uint64_t freeBytes, Output output);
    ~Decompression();
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    void feed(std::string_view bytes);
    // The input's end: fails when it came inside a member or frame.
    void finish();
    std::uint64_t expandedBytes() const;

    class Codec; // one per format

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zp::table
