#pragma once

#include <QByteArray>
#include <QIODevice>

namespace zp {

// A buffered, write-only device over a file descriptor it borrows (never closes), which keeps
// the system's reason when a write fails. QFile reports a write the disk takes only part of (a
// disk that fills up) as "Unknown error". Only appends: seeking anywhere but the current end
// fails.
class DescriptorWriter final : public QIODevice {
public:
    explicit DescriptorWriter(int fd); // open for writing at once
    ~DescriptorWriter() override;
    DescriptorWriter(const DescriptorWriter&) = delete;
    DescriptorWriter& operator=(const DescriptorWriter&) = delete;

    // Writes out what is buffered; false once any write has failed.
    bool flush();
    // errno of the first failed write, 0 when none failed.
    int failure() const { return failure_; }

    bool seek(qint64 pos) override;
    void close() override; // writes out what is buffered first

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeOut(const char* data, qint64 size);

    int fd_;
    int failure_ = 0;
    QByteArray buffer_;
};

} // namespace zp
