#include "platform/files/DescriptorWriter.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zp {

namespace {
constexpr qsizetype BufferBytes = 64 * 1024;
}

DescriptorWriter::DescriptorWriter(int fd)
    : fd_(fd) {
    buffer_.reserve(BufferBytes);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// Not flushed here: a document that was not committed is discarded anyway.
DescriptorWriter::~DescriptorWriter() = default;

bool DescriptorWriter::writeOut(const char* data, qint64 size) {
    while (size > 0 && failure_ == 0) {
        const ssize_t n = ::write(fd_, data, std::size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure_ = errno;
            setErrorString(QString::fromLocal8Bit(std::strerror(failure_)));
        } else {
            data += n;
            size -= n;
        }
    }
    return failure_ == 0;
}

bool DescriptorWriter::flush() {
    const bool written = writeOut(buffer_.constData(), buffer_.size());
    buffer_.clear();
    return written;
}

void DescriptorWriter::close() {
    flush();
    QIODevice::close();
}

bool DescriptorWriter::seek(qint64 pos) {
    return pos == QIODevice::pos() && QIODevice::seek(pos);
}

qint64 DescriptorWriter::readData(char*, qint64) {
    return -1;
}

qint64 DescriptorWriter::writeData(const char* data, qint64 size) {
    if (failure_ != 0)
        return -1;
    if (buffer_.size() + size > BufferBytes && !flush())
        return -1;
    if (size >= BufferBytes)
        return writeOut(data, size) ? size : -1;
    buffer_.append(data, size);
    return size;
}

} // namespace zp
