#include "table/Decompression.h"

#include "table/ExpansionBound.h"
#include "table/InputError.h"

#include <algorithm>
#include <bzlib.h>
#include <cstring>
#include <lzma.h>
#include <new>
#include <vector>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace zp::table {

namespace {

constexpr std::size_t OutputBytes = std::size_t(1) << 20;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// One format's decoder: takes compressed bytes, hands expanded ones to emit.
class Decompression::Codec {
public:
    using Emit = std::function<void(const char*, std::size_t)>;
    virtual ~Codec() = default;
    virtual void feed(std::string_view bytes, const Emit& emit) = 0;
    // Whether the input may end here: no member or frame is left open.
    virtual bool finish(const Emit& emit) = 0;
};

namespace {

using Emit = Decompression::Codec::Emit;

class GzipCodec final : public Decompression::Codec {
public:
    GzipCodec(const std::string& name)
        : name_(name) {
        if (inflateInit2(&z_, 15 + 16) != Z_OK) // gzip members only
            throw std::bad_alloc();
    }
    ~GzipCodec() override { inflateEnd(&z_); }

    void feed(std::string_view bytes, const Emit& emit) override {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z_.avail_in = uInt(bytes.size());
        do {
            if (z_.avail_in > 0)
                open_ = true;
            z_.next_out = reinterpret_cast<Bytef*>(out_.data());
            z_.avail_out = uInt(out_.size());
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_MEM_ERROR)
                throw std::bad_alloc();
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw InputError(name_, 0,
                                 members_ > 0 && z_.total_out == 0
                                     ? "the gzip data is damaged: what follows its end is no gzip member"
                                     : std::string("the gzip data is damaged: ") +
                                           (z_.msg ? z_.msg : "unreadable"));
            emit(out_.data(), out_.size() - z_.avail_out);
            if (rc == Z_STREAM_END) { // another member may follow
                open_ = false;
                ++members_;
                inflateReset(&z_);
            }
        } while (z_.avail_in > 0 || z_.avail_out == 0);
    }
    bool finish(const Emit&) override { return !open_; }

private:
    std::string name_;
    z_stream z_{};
    std::vector<char> out_ = std::vector<char>(OutputBytes);
    bool open_ = false; // inside a member
    int members_ = 0;   // ended so far
};

class Bzip2Codec final : public Decompression::Codec {
public:
    Bzip2Codec(const std::string& name)
        : name_(name) {
        start();
    }
    ~Bzip2Codec() override { BZ2_bzDecompressEnd(&b_); }

    void feed(std::string_view bytes, const Emit& emit) override {
        b_.next_in = const_cast<char*>(bytes.data());
        b_.avail_in = unsigned(bytes.size());
        do {
            if (b_.avail_in > 0)
                open_ = true;
            b_.next_out = out_.data();
            b_.avail_out = unsigned(out_.size());
            const int rc = BZ2_bzDecompress(&b_);
            if (rc == BZ_MEM_ERROR)
                throw std::bad_alloc();
            if (rc != BZ_OK && rc != BZ_STREAM_END)
                throw InputError(name_, 0,
                                 rc == BZ_DATA_ERROR_MAGIC
                                     ? "the bzip2 data is damaged: a stream's signature is wrong"
                                     : "the bzip2 data is damaged: a block does not check");
            emit(out_.data(), out_.size() - b_.avail_out);
            if (rc == BZ_STREAM_END) { // another stream may follow
                open_ = false;
                char* next = b_.next_in;
                const unsigned left = b_.avail_in;
                BZ2_bzDecompressEnd(&b_);
                start();
                b_.next_in = next;
                b_.avail_in = left;
            }
        } while (b_.avail_in > 0 || b_.avail_out == 0);
    }
    bool finish(const Emit&) override { return !open_; }

private:
    void start() {
        b_ = bz_stream{};
        if (BZ2_bzDecompressInit(&b_, 0, 0) != BZ_OK)
            throw std::bad_alloc();
    }
    std::string name_;
    bz_stream b_{};
    std::vector<char> out_ = std::vector<char>(OutputBytes);
    bool open_ = false;
};

class XzCodec final : public Decompression::Codec {
public:
    XzCodec(const std::string& name)
        : name_(name) {
        // LZMA_CONCATENATED: streams one after the other, and their padding, are one input.
        if (lzma_stream_decoder(&s_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
            throw std::bad_alloc();
    }
    ~XzCodec() override { lzma_end(&s_); }

    void feed(std::string_view bytes, const Emit& emit) override {
        s_.next_in = reinterpret_cast<const uint8_t*>(bytes.data());
        s_.avail_in = bytes.size();
        run(LZMA_RUN, emit);
    }
    bool finish(const Emit& emit) override { return run(LZMA_FINISH, emit); }

private:
    bool run(lzma_action action, const Emit& emit) {
        for (;;) {
            s_.next_out = reinterpret_cast<uint8_t*>(out_.data());
            s_.avail_out = out_.size();
            const lzma_ret rc = lzma_code(&s_, action);
            emit(out_.data(), out_.size() - s_.avail_out);
            switch (rc) {
            case LZMA_OK:
                break;
            case LZMA_STREAM_END:
                return true;
            case LZMA_MEM_ERROR:
                throw std::bad_alloc();
            case LZMA_BUF_ERROR: // no progress: at the end, the input stopped inside a stream
                if (action == LZMA_FINISH)
                    return false;
                break;
            case LZMA_FORMAT_ERROR:
                throw InputError(name_, 0, "the xz data is damaged: a stream's header is wrong");
            case LZMA_OPTIONS_ERROR:
                throw InputError(name_, 0, "the xz data uses options this xz library does not read");
            default:
                throw InputError(name_, 0, "the xz data is damaged: it does not check");
            }
            if (s_.avail_in == 0 && s_.avail_out != 0 && action == LZMA_RUN)
                return true;
        }
    }
    std::string name_;
    lzma_stream s_ = LZMA_STREAM_INIT;
    std::vector<char> out_ = std::vector<char>(OutputBytes);
};

class ZstdCodec final : public Decompression::Codec {
public:
    ZstdCodec(const std::string& name)
        : name_(name)
        , d_(ZSTD_createDStream()) {
        if (!d_)
            throw std::bad_alloc();
    }
    ~ZstdCodec() override { ZSTD_freeDStream(d_); }

    void feed(std::string_view bytes, const Emit& emit) override {
        ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
        for (;;) {
            ZSTD_outBuffer out{out_.data(), out_.size(), 0};
            const std::size_t rc = ZSTD_decompressStream(d_, &out, &in);
            if (ZSTD_isError(rc)) {
                if (ZSTD_getErrorCode(rc) == ZSTD_error_memory_allocation)
                    throw std::bad_alloc();
                if (ZSTD_getErrorCode(rc) == ZSTD_error_frameParameter_windowTooLarge)
                    throw InputError(
                        name_, 0,
                        "the zstd data needs a window of more than 128 MiB to expand (zstd --long "
                        "makes such files); expand it with zstd -d --memory=2048MB first");
                std::string why = ZSTD_getErrorName(rc);
                if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z')
                    why[0] = char(why[0] - 'A' + 'a');
                throw InputError(name_, 0, "the zstd data is damaged: " + why);
            }
            emit(out_.data(), out.pos);
            open_ = rc != 0; // 0: a frame ended here; another may follow
            if (in.pos == in.size && out.pos < out.size)
                return;
        }
    }
    bool finish(const Emit&) override { return !open_; }

private:
    std::string name_;
    ZSTD_DStream* d_;
    std::vector<char> out_ = std::vector<char>(OutputBytes);
    bool open_ = false;
};

} // namespace

struct Decompression::Impl {
    Compression compression;
    std::string name;
    std::uint64_t knownSize;
    std::uint64_t freeBytes;
    Output output;
    std::unique_ptr<Codec> codec;
    std::uint64_t fed = 0, expanded = 0;
    Emit emit;

    void take(const char* data, std::size_t length) {
        if (length == 0)
            return;
        const std::uint64_t size = std::max(knownSize, fed);
        const std::uint64_t most = ExpansionBound::of(size);
        const char* format = nameOf(compression);
        if (expanded + length > most)
            throw InputError(name, 0,
                             std::string("refused: its ") + format + " data expands past " +
                                 ExpansionBound::sizeText(most) + ", the most a compressed input of " +
                                 ExpansionBound::sizeText(size) +
                                 " may expand to (64 times its size, at least " +
                                 ExpansionBound::sizeText(ExpansionBound::of(0)) + ")");
        if (expanded + length > freeBytes)
            throw InputError(name, 0,
                             std::string("refused: its ") + format + " data expands past the " +
                                 ExpansionBound::sizeText(freeBytes) +
                                 " free in the temporary folder (TMPDIR chooses another)");
        expanded += length;
        output(data, length);
    }
};

Decompression::Decompression(Compression compression, const std::string& name, std::uint64_t knownSize,
                             std::uint64_t freeBytes, Output output)
    : impl_(std::make_unique<Impl>()) {
    impl_->compression = compression;
    impl_->name = name;
    impl_->knownSize = knownSize;
    impl_->freeBytes = freeBytes;
    impl_->output = std::move(output);
    impl_->emit = [this](const char* data, std::size_t length) { impl_->take(data, length); };
    switch (compression) {
    case Compression::Gzip:
        impl_->codec = std::make_unique<GzipCodec>(name);
        break;
    case Compression::Bzip2:
        impl_->codec = std::make_unique<Bzip2Codec>(name);
        break;
    case Compression::Xz:
        impl_->codec = std::make_unique<XzCodec>(name);
        break;
    case Compression::Zstd:
        impl_->codec = std::make_unique<ZstdCodec>(name);
        break;
    case Compression::None:
        throw std::invalid_argument("Decompression of an input that is not compressed");
    }
}

Decompression::~Decompression() = default;

void Decompression::feed(std::string_view bytes) {
    impl_->fed += bytes.size();
    impl_->codec->feed(bytes, impl_->emit);
}

void Decompression::finish() {
    if (!impl_->codec->finish(impl_->emit))
        throw InputError(impl_->name, 0,
                         std::string("the ") + nameOf(impl_->compression) +
                             " data is cut short: the file ends inside it");
}

std::uint64_t Decompression::expandedBytes() const {
    return impl_->expanded;
}

Compression Decompression::of(std::string_view first) {
    using namespace std::string_view_literals;
    if (startsWith(first, "\x1f\x8b\x08"sv))
        return Compression::Gzip;
    if (startsWith(first, "\xfd"
                          "7zXZ\0"sv))
        return Compression::Xz;
    if (startsWith(first, "\x28\xb5\x2f\xfd"sv))
        return Compression::Zstd;
    // "BZh", the block size, then a block's or the end's signature: no text starts so.
    if (first.size() >= 10 && startsWith(first, "BZh") && first[3] >= '1' && first[3] <= '9' &&
        (first.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv ||
         first.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"sv))
        return Compression::Bzip2;
    return Compression::None;
}

const char* Decompression::nameOf(Compression compression) {
    switch (compression) {
    case Compression::Gzip:
        return "gzip";
    case Compression::Bzip2:
        return "bzip2";
    case Compression::Xz:
        return "xz";
    case Compression::Zstd:
        return "zstd";
    case Compression::None:
        break;
    }
    return "plain";
}

std::string Decompression::withoutSuffix(const std::string& name) {
    for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst"})
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name.substr(0, name.size() - suffix.size());
    return name;
}

} // namespace zp::table
