#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zp::table {

// A file mapped read-only into memory for the life of the object. Pages are read from the file
// as they are touched, and release() hands pages already used back to the system, so a file far
// larger than the memory it may cost can be read through. Opening fails with InputError.
class MappedFile final {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {data_, size_}; }

    // Drops the pages wholly before offset from this process's memory; reading them again reads
    // them back from the file (or the page cache). Meant for passes from the start to the end:
    // an offset before the last one begins a new pass.
    void release(std::size_t offset);

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
};

} // namespace zp::table
