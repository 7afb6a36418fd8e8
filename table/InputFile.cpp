#include "table/InputFile.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Interruption.h"
#include "table/InputError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zp::table {

namespace {

constexpr std::size_t CopyBytes = std::size_t(1) << 20;

// strerror as our messages write it: lower-case.
std::string reasonOf(int error) {
    std::string text = std::strerror(error);
    // Only an ASCII capital is lowered: "Permission denied" becomes "permission denied", and a
    // text beginning otherwise stays as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

// A file descriptor closed when it goes out of scope unless released.
class Descriptor final {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Leaves -1 behind, so the destructor closes nothing and the caller owns the descriptor.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string temporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    // A relative, empty or unset TMPDIR gives /tmp.
    return dir && *dir == '/' ? dir : "/tmp";
}

// An unnamed file in the temporary folder: it vanishes with the process, however it ends.
int unnamedTemporaryFile(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Not every file system supports O_TMPFILE. The fallback creates a named file, mkostemp
    // writing the name over the X's in place, and unlinks it at once; the open descriptor keeps
    // the data reachable.
    std::string name = folder + "/zorvaneprint-table-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

void writeAll(int fd, const char* data, std::size_t length, const std::string& folder) {
    while (length > 0) {
        // One write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw failures::fileNotWritable(folder, "the input cannot be copied there: " + reasonOf(errno));
        data += n;
        length -= std::size_t(n);
    }
}

} // namespace

// The temporary file an input goes into: its bytes as they come, or expanded once its first
// bytes say it is compressed.
class InputFile::Copy final {
public:
    // knownSize: the input's size when it is a file, else 0.
    Copy(const std::string& name, std::uint64_t knownSize)
        : folder_(temporaryFolder())
        , fd_(unnamedTemporaryFile(folder_))
        , name_(name)
        , knownSize_(knownSize) {
        if (fd_.get() < 0)
            throw failures::fileNotWritable(folder_, "no temporary file for the input: " + reasonOf(errno));
    }

    void write(const char* data, std::size_t length) {
        if (decided_)
            return pass(data, length);
        head_.append(data, length);
        if (head_.size() >= Decompression::SignatureBytes)
            decide();
    }
    // The input's end.
    void end() {
        if (!decided_)
            decide();
        if (expansion_)
            expansion_->finish();
    }
    Compression compression() const { return compression_; }
    std::size_t size() const { return std::size_t(written_); }
    int release() { return fd_.release(); }

private:
    void decide() {
        decided_ = true;
        compression_ = Decompression::of(head_);
        if (compression_ != Compression::None) {
            struct statvfs fs {};
            const std::uint64_t free = ::fstatvfs(fd_.get(), &fs) == 0
                                           ? std::uint64_t(fs.f_bavail) * std::uint64_t(fs.f_frsize)
                                           : UINT64_MAX;
            expansion_ = std::make_unique<Decompression>(
                compression_, name_, knownSize_, free,
                [this](const char* data, std::size_t length) { store(data, length); });
        }
        const std::string head = std::move(head_);
        pass(head.data(), head.size());
    }
    void pass(const char* data, std::size_t length) {
        if (expansion_)
            expansion_->feed(std::string_view(data, length));
        else
            store(data, length);
    }
    void store(const char* data, std::size_t length) {
        writeAll(fd_.get(), data, length, folder_);
        written_ += length;
    }

    std::string folder_;
    Descriptor fd_;
    std::string name_;
    std::uint64_t knownSize_;
    std::string head_; // the first bytes, until they say what the input is
    bool decided_ = false;
    Compression compression_ = Compression::None;
    std::unique_ptr<Decompression> expansion_;
    std::uint64_t written_ = 0;
};

InputFile::InputFile(const std::string& path)
    : name_(path == "-" ? StandardInputName : path) {
    const bool standardInput = path == "-";
    Descriptor fd(standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        throw InputError(name_, 0, standardInput ? std::string("standard input is closed") : reasonOf(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw InputError(name_, 0, reasonOf(errno));
    if (S_ISREG(st.st_mode)) {
        if (!standardInput)
            ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        char first[Decompression::SignatureBytes];
        const ssize_t n = ::pread(fd.get(), first, sizeof first, 0);
        if (n < 0)
            throw InputError(name_, 0, reasonOf(errno));
        if (const Compression compression = Decompression::of(std::string_view(first, std::size_t(n)));
            compression != Compression::None) {
            expandToTemporaryFile(fd.get(), compression, std::uint64_t(st.st_size));
            return;
        }
        fd_ = fd.release();
        size_ = static_cast<std::size_t>(st.st_size);
        modified_ = st.st_mtim;
        statusChanged_ = st.st_ctim;
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        return;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        copyToTemporaryFile(fd.get());
        return;
    }
    if (S_ISDIR(st.st_mode))
        throw InputError(name_, 0, "is a folder");
    if (::isatty(fd.get()))
        throw InputError(name_, 0,
                         standardInput ? "standard input is a terminal: give a CSV file, or pipe one in"
                                       : "is a terminal: give a CSV file, or pipe one in");
    throw InputError(name_, 0,
                     S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
                         ? "is a device, not a file: give a CSV file, or pipe one in"
                         : "is not a regular file");
}

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Reads what the pipe brings until it ends. A named pipe with no writer reads as ended at once;
// until a writer has shown up (data, or a read that would wait) an end is only believed when the
// pipe says it was hung up, else the pipe is watched for a writer for a few seconds.
void InputFile::copyToTemporaryFile(int from) {
    Copy copy(name_, 0);
    const bool nonBlocking = (::fcntl(from, F_GETFL) & O_NONBLOCK) != 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(WriterWaitSeconds);
    bool writerSeen = !nonBlocking; // a blocking read waits for its writer by itself
    std::vector<char> buffer(CopyBytes);
    for (;;) {
        if (Interruption::caught() != 0)
            throw InputError(name_, 0, "interrupted");
        if (!nonBlocking && Interruption::wakeDescriptor() >= 0) {
            // A blocking read would outwait a signal to stop that another thread took.
            pollfd p[2] = {{from, POLLIN, 0}, {Interruption::wakeDescriptor(), POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR)
                throw InputError(name_, 0, reasonOf(errno));
            if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
        }
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n > 0) {
            writerSeen = true;
            copy.write(buffer.data(), std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            throw InputError(name_, 0, reasonOf(errno));
        if (n == 0 && writerSeen)
            break;
        if (n < 0)
            writerSeen = true; // a writer is there, with nothing to say yet
        // A signal to stop may land on another thread: its wake-up ends the wait too.
        pollfd p[2] = {{from, POLLIN, 0}, {Interruption::wakeDescriptor(), POLLIN, 0}};
        int timeout = -1;
        if (!writerSeen) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        const int ready = ::poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR)
            throw InputError(name_, 0, reasonOf(errno));
        if (ready == 0)
            throw InputError(name_, 0,
                             "no program writes into this pipe (waited " + std::to_string(WriterWaitSeconds) +
                                 " seconds)");
        if (ready > 0 && (p[0].revents & POLLHUP) && !(p[0].revents & POLLIN))
            break; // a writer came and went without a word
    }
    copy.end();
    keep(copy);
}

// A compressed file, read from its start to its end.
void InputFile::expandToTemporaryFile(int from, Compression compression, std::uint64_t size) {
    Copy copy(name_, size);
    std::vector<char> buffer(CopyBytes);
    for (std::uint64_t offset = 0;;) {
        if (Interruption::caught() != 0) // a large file takes seconds
            throw InputError(name_, 0, "interrupted");
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw InputError(name_, 0, reasonOf(errno));
        if (n == 0)
            break;
        copy.write(buffer.data(), std::size_t(n));
        offset += std::uint64_t(n);
    }
    copy.end();
    if (copy.compression() != compression) // the file changed between its first look and its reading
        throw failures::gridChanged(name_);
    keep(copy);
}

void InputFile::keep(Copy& copy) {
    compression_ = copy.compression();
    size_ = copy.size();
    fd_ = copy.release();
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        modified_ = st.st_mtim;
        statusChanged_ = st.st_ctim;
    }
}

bool InputFile::read(char* to, std::size_t length, std::uint64_t offset) const {
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::pread(fd_, to + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw InputError(name_, 0, reasonOf(errno));
        // The file ends before the range does, as when it was truncated after its size was taken.
        // A length of 0 never gets here and succeeds, as for an empty file.
        if (n == 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool InputFile::unchanged() const {
    struct stat st {};
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return ::fstat(fd_, &st) == 0 && std::size_t(st.st_size) == size_ && same(st.st_mtim, modified_) &&
           same(st.st_ctim, statusChanged_);
}

} // namespace zp::table
