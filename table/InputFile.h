#pragma once

#include "table/Decompression.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace zp::table {

// A CSV input, open read-only for reads at any offset. A regular file is read where it is. A pipe
// or a socket (standard input as "-", /dev/stdin, a process substitution, a named pipe) is first
// copied, a buffer at a time, into an unnamed temporary file, which is then read like a file.
// Opening never blocks: a named pipe that no program opens for writing within a few seconds is
// refused. Folders, devices and terminals are refused with the reason. Failures are InputError
// naming the input; a file that changes after opening is told by unchanged().
//
// A compressed input (gzip, bzip2, xz, zstd: told by its first bytes, see Decompression), from
// a file or a pipe, is expanded into such a temporary file as it is read, within the bounds
// Decompression sets, among them the temporary folder's free space.
class InputFile final {
public:
    // The name messages use for standard input.
    static constexpr const char* StandardInputName = "standard input";

    // path "-" is standard input.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The name for messages: the path, or StandardInputName.
    const std::string& name() const { return name_; }
    // The size of the text: expanded, for a compressed input.
    std::size_t size() const { return size_; }
    Compression compression() const { return compression_; }

    // Fills to with length bytes from offset; false when the file ends before.
    bool read(char* to, std::size_t length, std::uint64_t offset) const;

    // The same size, modification time and change time as when opened. The change time moves
    // with every write and cannot be set back, so bytes rewritten in place whose modification
    // time was put back count as changed too; only a rewrite within the file system's time
    // step passes, and the row parse still catches most of those.
    bool unchanged() const;

    // How long a named pipe may go without a writer before it is refused.
    static constexpr int WriterWaitSeconds = 5;

private:
    class Copy;
    void copyToTemporaryFile(int from);
    void expandToTemporaryFile(int from, Compression compression, std::uint64_t size);
    void keep(Copy& copy);

    std::string name_;
    int fd_ = -1;
    std::size_t size_ = 0;
    Compression compression_ = Compression::None;
    timespec modified_{};
    timespec statusChanged_{};
};

} // namespace zp::table
