#include "platform/printing/PdfOutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ErrorNumbers.h"
#include "platform/printing/ScratchFiles.h"

namespace zp {

namespace {

constexpr int MaxNumbered = 9999;

std::string reasonOf(int error) { return std::strerror(error); }

} // namespace

PdfOutputFile::PdfOutputFile(const QString& folder) : folder_(folder) {
    if (folder.isEmpty())
        throw failures::fileNotWritable("Documents", "no home folder can be found for this user (HOME is not set and "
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
            fd_ = ::openat(dirFd_, QFile::encodeName(tempName_).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                           0644);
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

QString PdfOutputFile::hiddenName() { return ScratchFiles::partialName(QRandomGenerator::global()->generate()); }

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
    const int rc = tempName_.isEmpty()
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
    // rename() replaces in one step but needs a name to move; an unnamed file gets one first.
    if (tempName_.isEmpty()) {
        const QString named = hiddenName();
        if (const int error = linkAs(named))
            throw failures::fileNotWritable(path.toStdString(), reasonOf(error));
        committed_ = false; // named, not yet in place: a failure below still discards it
        tempName_ = named;
    }
    if (::renameat(dirFd_, QFile::encodeName(tempName_).constData(), dirFd_, QFile::encodeName(fileName).constData()) !=
        0)
        throw failures::fileNotWritable(path.toStdString(), reasonOf(errno));
    tempName_.clear();
    committed_ = true;
    return path;
}

QString PdfOutputFile::commit(const QString& baseName) {
    const QString folderPath = QDir(folder_).absolutePath();
    makeDurable(QDir(folderPath).filePath(baseName + QStringLiteral(".pdf")));
    for (int n = 1; n <= MaxNumbered; ++n) {
        const QString name = n == 1 ? baseName + QStringLiteral(".pdf")
                                    : QStringLiteral("%1 (%2).pdf").arg(baseName).arg(n);
        const int error = linkAs(name);
        if (error == 0)
            return QDir(folderPath).filePath(name);
        if (error != EEXIST) // taken: try the next number
            throw failures::fileNotWritable(QDir(folderPath).filePath(name).toStdString(), reasonOf(error));
    }
    throw failures::fileNotWritable(QDir(folderPath).filePath(baseName + QStringLiteral(".pdf")).toStdString(),
                                    "every numbered name is taken");
}

} // namespace zp
