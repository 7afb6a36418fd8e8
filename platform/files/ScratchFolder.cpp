#include "platform/files/ScratchFolder.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/files/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zp {

ScratchFolder::ScratchFolder(const char* owner) {
    QByteArray name = QFile::encodeName(ScratchFiles::folderTemplate(owner));
    if (!::mkdtemp(name.data())) {
        const int e = errno;
        throw failures::fileNotWritable(QDir::tempPath().toStdString(),
                                        "no temporary folder can be made there: " +
                                            std::string(std::strerror(e)));
    }
    path_ = QFile::decodeName(name);
    fd_ = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        ::rmdir(name.constData());
        throw failures::fileNotWritable(path_.toStdString(), std::strerror(e));
    }
    ScratchFiles::hold(fd_);
}

ScratchFolder::~ScratchFolder() {
    ScratchFiles::emptyFolder(fd_);
    ::close(fd_);
    ::rmdir(QFile::encodeName(path_).constData());
}

QString ScratchFolder::filePath(const QString& name) const {
    return QDir(path_).filePath(name);
}

} // namespace zp
