#include "platform/printing/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zp {

namespace {

// The process id is the first capture.
const QRegularExpression& scratchName(ScratchFiles::Folder kind) {
    static const QRegularExpression temporary(QStringLiteral("^zorvaneprint-(\\d+)-[A-Za-z0-9]+\\.(?:ops|pdf)$"));
    static const QRegularExpression partial(QStringLiteral("^\\.zorvaneprint-(\\d+)-[0-9a-f]+\\.part$"));
    return kind == ScratchFiles::Folder::Temporary ? temporary : partial;
}

bool processGone(qint64 pid) {
    return pid > 0 && pid <= INT32_MAX && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Stale when its process is gone and nobody holds it; checked on the open file, so a link or a
// file of someone else's is never what gets removed.
bool removeIfStale(int dirFd, const QByteArray& name) {
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlinkat(dirFd, name.constData(), 0) == 0;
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
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = scratchName(kind).match(name);
        if (m.hasMatch() && processGone(m.captured(1).toLongLong()) && removeIfStale(dirFd, QFile::encodeName(name)))
            ++removed;
    }
    ::close(dirFd);
    return removed;
}

} // namespace zp
