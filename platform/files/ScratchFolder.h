#pragma once

#include <QString>

namespace zp {

// A private folder of one run in the temporary folder, for files that need a name of their own
// (the PDF that --output - copies out): zorvaneprint-<owner>-<pid>-XXXXXX, made with mode 0700,
// held open (ScratchFiles::hold) while it exists and removed with the files in it when it goes.
// A run that dies leaves it to ScratchFiles::removeStale of a later run.
class ScratchFolder final {
public:
    // owner: lower-case letters naming the program. Fails with failures::fileNotWritable naming
    // the folder it tried and the system's reason.
    explicit ScratchFolder(const char* owner);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const QString& path() const { return path_; }
    QString filePath(const QString& name) const;

private:
    QString path_;
    int fd_ = -1;
};

} // namespace zp
