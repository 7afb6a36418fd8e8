#pragma once

#include "platform/core/Failure.h"
#include "platform/files/DescriptorWriter.h"

#include <QString>
#include <memory>

namespace zp {

// What writing a given file does when a file of that name already exists.
enum class PdfFileExisting { Refuse, Replace };

// The file the PDF printer writes one document into. It is written without a name (or under a
// hidden temporary name where the file system cannot do that) and appears under its final name
// only when complete, created exclusively: "Title.pdf", else "Title (2).pdf", and so on, so no
// existing file is ever replaced and no partial file stays behind (a hidden one that a killed
// process left is removed by the next run, see ScratchFiles). Failures are
// failures::fileNotWritable naming the path and the reason.
class PdfOutputFile final {
public:
    explicit PdfOutputFile(const QString& folder); // creates the folder if needed
    ~PdfOutputFile();                              // discards an uncommitted file
    PdfOutputFile(const PdfOutputFile&) = delete;
    PdfOutputFile& operator=(const PdfOutputFile&) = delete;

    QIODevice& device() { return *file_; }

    // Makes the written data durable and gives it its name, a stem from DocumentTitle; returns
    // the full path.
    QString commit(const QString& baseName);
    // The same under exactly fileName in the folder: an existing file fails the commit and stays
    // untouched unless existing is Replace, which swaps it for the new one in a single step.
    // Replace takes only a regular file, whose permission bits, owner and group (where this user
    // may set them) and access ACL the new file takes over, or a symbolic link's own entry (the
    // file it points to stays); any other kind of file fails the commit and stays.
    QString commitAs(const QString& fileName, PdfFileExisting existing);

    // Why a file of this mode (a stat st_mode) is not one that Replace replaces, for messages.
    static std::string notAFileReason(unsigned mode);

    // Whether a write failed (a full disk); then the failure, naming the file the document was
    // to become (a name in the folder) and the system's reason.
    bool writeFailed() const { return file_ && file_->failure() != 0; }
    Failure writeFailure(const QString& fileName) const;

private:
    void discard();
    static QString hiddenName();           // for a file that cannot be left unnamed
    void makeDurable(const QString& path); // path names the file in failures
    int linkAs(const QString& name);       // 0 once named (and committed), else errno

    QString folder_;
    int dirFd_ = -1;
    int fd_ = -1;
    QString tempName_; // empty for an unnamed file
    std::unique_ptr<DescriptorWriter> file_;
    bool committed_ = false;
};

} // namespace zp
