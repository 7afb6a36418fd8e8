/*
 * Maps a whole regular file at construction and unmaps it at destruction; the descriptor is closed
 * as soon as the mapping exists. A reader takes bytes() and calls release() with rising offsets as
 * it goes, and released_ remembers how far pages have been dropped, so a call gives back only the
 * new stretch.
 */
#include "table/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "table/InputError.h"

namespace zp::table {

MappedFile::MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw InputError(path, 0, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        ::close(fd);
        throw InputError(path, 0,
                         S_ISDIR(st.st_mode) ? "is a folder"
                         : e                 ? std::strerror(e)
                                             : "not a regular file");
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file leaves data_ null and bytes() empty.
    if (size_ > 0) {
        void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            const int e = errno;
            ::close(fd);
            throw InputError(path, 0, std::strerror(e));
        }
        data_ = static_cast<const char*>(map);
        ::madvise(map, size_, MADV_SEQUENTIAL);
    }
    ::close(fd); // the mapping keeps the file
}

MappedFile::~MappedFile() {
    if (data_)
        ::munmap(const_cast<char*>(data_), size_);
}

void MappedFile::release(std::size_t offset) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to a page start, so the page holding offset stays: with 4096-byte pages, 10000
    // gives 8192.
    const std::size_t end = std::min(offset, size_) / page * page;
    if (end < released_)
        released_ = 0; // a new pass from the start, which has read those pages in again
    if (end <= released_)
        return;
    ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

} // namespace zp::table
