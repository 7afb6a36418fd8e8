#include "platform/files/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zp {

namespace {

// The process id is the first capture.
const QRegularExpression& scratchName(ScratchFiles::Folder kind) {
    static const QRegularExpression temporary(QStringLiteral("^zorvaneprint-(\\d+)-[A-Za-z0-9]+\\.pdf$"));
    static const QRegularExpression partial(QStringLiteral("^\\.zorvaneprint-(\\d+)-[0-9a-f]+\\.part$"));
    return kind == ScratchFiles::Folder::Temporary ? temporary : partial;
}

// A run's own folder (folderTemplate), in the temporary folder only.
const QRegularExpression& scratchFolderName() {
    static const QRegularExpression folder(QStringLiteral("^zorvaneprint-[a-z]+-(\\d+)-[A-Za-z0-9]{6}$"));
    return folder;
}

bool processGone(qint64 pid) {
    return pid > 0 && pid <= INT32_MAX && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Stale when its process is gone and nobody holds it; checked on the open file, so a link or a
// file of someone else's is never what gets removed. A folder goes with what it holds.
bool removeIfStale(int dirFd, const QByteArray& name, bool folder) {
    const int fd = ::openat(dirFd, name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
        st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (folder)
            ScratchFiles::emptyFolder(fd);
        removed = ::unlinkat(dirFd, name.constData(), folder ? AT_REMOVEDIR : 0) == 0;
    }
    ::close(fd);
    return removed;
}

} // namespace

QString ScratchFiles::temporaryTemplate(const char* suffix) {
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("zorvaneprint-%1-XXXXXX.%2").arg(::getpid()).arg(QLatin1String(suffix)));
}

QString ScratchFiles::partialName(quint32 random) {
    return QStringLiteral(".zorvaneprint-%1-%2.part").arg(::getpid()).arg(random, 8, 16, QLatin1Char('0'));
}

QString ScratchFiles::folderTemplate(const char* owner) {
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("zorvaneprint-%1-%2-XXXXXX").arg(QLatin1String(owner)).arg(::getpid()));
}

void ScratchFiles::emptyFolder(int folderFd) {
    const int listed = ::dup(folderFd);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    // Only what a run puts there: files (a link is removed itself, never what it points to).
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_type != DT_DIR)
            ::unlinkat(folderFd, entry->d_name, 0);
    ::closedir(dir);
}

void ScratchFiles::hold(int fd) {
    // Only a hint for the clean-up of later runs: a file system without locks leaves files of
    // dead processes that nobody holds anyway, so a failure changes nothing.
    static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
}

int ScratchFiles::removeStale(const QString& folder, Folder kind) {
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    int removed = 0;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*zorvaneprint-*")},
                                                     QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        QRegularExpressionMatch m = scratchName(kind).match(name);
        const bool isFolder = !m.hasMatch() && kind == Folder::Temporary;
        if (isFolder)
            m = scratchFolderName().match(name);
        if (m.hasMatch() && processGone(m.captured(1).toLongLong()) &&
            removeIfStale(dirFd, QFile::encodeName(name), isFolder))
            ++removed;
    }
    ::close(dirFd);
    return removed;
}

} // namespace zp
