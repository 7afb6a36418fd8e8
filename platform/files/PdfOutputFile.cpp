#include "platform/files/PdfOutputFile.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/files/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zp {

namespace {

constexpr int MaxNumbered = 9999;

std::string reasonOf(int error) {
    return std::strerror(error);
}

// The access ACL of a file, as the kernel stores it; an ACL-less file system has none.
constexpr const char* AccessAcl = "system.posix_acl_access";

// Gives the new file what the replaced one had: its permission bits, its owner and group where
// this user may set them, its access ACL where the file system keeps one. Taking less is not a
// failure (the new file keeps what it was created with), except the permission bits.
int takeAccessOf(int fd, const struct stat& replaced, int dirFd, const char* name) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid); // a group of our own, at least
    if (::fchmod(fd, replaced.st_mode & 07777) != 0)
        return errno;
    const int source = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return 0;
    std::string acl(256, '\0');
    ssize_t n = ::fgetxattr(source, AccessAcl, acl.data(), acl.size());
    if (n < 0 && errno == ERANGE) {
        n = ::fgetxattr(source, AccessAcl, nullptr, 0);
        if (n > 0) {
            acl.resize(std::size_t(n));
            n = ::fgetxattr(source, AccessAcl, acl.data(), acl.size());
        }
    }
    if (n > 0)
        (void)::fsetxattr(fd, AccessAcl, acl.data(), std::size_t(n), 0);
    ::close(source);
    return 0;
}

} // namespace

PdfOutputFile::PdfOutputFile(const QString& folder)
    : folder_(folder) {
    if (folder.isEmpty())
        throw failures::fileNotWritable("Documents",
                                        "no home folder can be found for this user (HOME is not set and "
                                        "the account has none)");
    if (!QDir().mkpath(folder))
        throw failures::fileNotWritable(folder.toStdString(), "the folder cannot be created");
    const QByteArray dir = QFile::encodeName(folder);
    dirFd_ = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        throw failures::fileNotWritable(folder.toStdString(), reasonOf(errno));
    // An unnamed file vanishes with the process if it dies; naming it later needs /proc.
    if (QFileInfo(QStringLiteral("/proc/self/fd")).isDir())
        fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            tempName_ = hiddenName();
            fd_ = ::openat(dirFd_, QFile::encodeName(tempName_).constData(),
                           O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ >= 0)
            ScratchFiles::hold(fd_);
        if (fd_ < 0) {
            const int e = errno;
            ::close(dirFd_);
            dirFd_ = -1;
            throw failures::fileNotWritable(folder.toStdString(), reasonOf(e));
        }
    }
    file_ = std::make_unique<DescriptorWriter>(fd_);
}

PdfOutputFile::~PdfOutputFile() {
    if (!committed_)
        discard();
    else {
        file_.reset();
        ::close(fd_);
        ::close(dirFd_);
    }
}

void PdfOutputFile::discard() {
    file_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    if (!tempName_.isEmpty() && dirFd_ >= 0)
        ::unlinkat(dirFd_, QFile::encodeName(tempName_).constData(), 0);
    if (dirFd_ >= 0)
        ::close(dirFd_);
    fd_ = dirFd_ = -1;
}

std::string PdfOutputFile::notAFileReason(unsigned mode) {
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISFIFO(mode)                 ? "a pipe"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "not a regular file";
    return std::string("it is ") + kind + "; only a regular file is replaced";
}

QString PdfOutputFile::hiddenName() {
    return ScratchFiles::partialName(QRandomGenerator::global()->generate());
}

Failure PdfOutputFile::writeFailure(const QString& fileName) const {
    return failures::fileNotWritable(QDir(QDir(folder_).absolutePath()).filePath(fileName).toStdString(),
                                     reasonOf(file_->failure()));
}

void PdfOutputFile::makeDurable(const QString& path) {
    if (!file_->flush())
        throw failures::fileNotWritable(path.toStdString(), reasonOf(file_->failure()));
    if (::fsync(fd_) != 0)
        throw failures::fileNotWritable(path.toStdString(), reasonOf(errno));
}

int PdfOutputFile::linkAs(const QString& name) {
    const QByteArray encoded = QFile::encodeName(name);
    // link() never replaces an existing name.
    const int rc =
        tempName_.isEmpty()
            ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(fd_)).constData(), dirFd_,
                       encoded.constData(), AT_SYMLINK_FOLLOW)
            : ::linkat(dirFd_, QFile::encodeName(tempName_).constData(), dirFd_, encoded.constData(), 0);
    if (rc != 0)
        return errno;
    if (!tempName_.isEmpty())
        ::unlinkat(dirFd_, QFile::encodeName(tempName_).constData(), 0);
    tempName_.clear();
    committed_ = true;
    return 0;
}

QString PdfOutputFile::commitAs(const QString& fileName, PdfFileExisting existing) {
    const QString path = QDir(QDir(folder_).absolutePath()).filePath(fileName);
    makeDurable(path);
    if (existing == PdfFileExisting::Refuse) {
        if (const int error = linkAs(fileName))
            throw failures::fileNotWritable(path.toStdString(), reasonOf(error));
        return path;
    }
    // Only a regular file is replaced, or a symbolic link's own entry (never what it points to).
    // A device, a pipe or a socket under that name is someone else's: replacing /dev/null would
    // break the machine.
    const QByteArray target = QFile::encodeName(fileName);
    struct stat existingFile {};
    if (::fstatat(dirFd_, target.constData(), &existingFile, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(existingFile.st_mode)) {
            if (const int error = takeAccessOf(fd_, existingFile, dirFd_, target.constData()))
                throw failures::fileNotWritable(path.toStdString(), reasonOf(error));
        } else if (!S_ISLNK(existingFile.st_mode)) {
            throw failures::fileNotWritable(path.toStdString(), notAFileReason(existingFile.st_mode));
        }
    }
    // rename() replaces in one step but needs a name to move; an unnamed file gets one first.
    if (tempName_.isEmpty()) {
        const QString named = hiddenName();
        if (const int error = linkAs(named))
            throw failures::fileNotWritable(path.toStdString(), reasonOf(error));
        committed_ = false; // named, not yet in place: a failure below still discards it
        tempName_ = named;
    }
    if (::renameat(dirFd_, QFile::encodeName(tempName_).constData(), dirFd_,
                   QFile::encodeName(fileName).constData()) != 0)
        throw failures::fileNotWritable(path.toStdString(), reasonOf(errno));
    tempName_.clear();
    committed_ = true;
    return path;
}

QString PdfOutputFile::commit(const QString& baseName) {
    const QString folderPath = QDir(folder_).absolutePath();
    makeDurable(QDir(folderPath).filePath(baseName + QStringLiteral(".pdf")));
    for (int n = 1; n <= MaxNumbered; ++n) {
        const QString name =
            n == 1 ? baseName + QStringLiteral(".pdf") : QStringLiteral("%1 (%2).pdf").arg(baseName).arg(n);
        const int error = linkAs(name);
        if (error == 0)
            return QDir(folderPath).filePath(name);
        if (error != EEXIST) // taken: try the next number
            throw failures::fileNotWritable(QDir(folderPath).filePath(name).toStdString(), reasonOf(error));
    }
    throw failures::fileNotWritable(
        QDir(folderPath).filePath(baseName + QStringLiteral(".pdf")).toStdString(),
        "every numbered name is taken");
}

} // namespace zp
