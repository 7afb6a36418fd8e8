#include "platform/files/HomeFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace zp {

namespace {

bool homeIsAbsolute() {
    return qgetenv("HOME").startsWith('/');
}

} // namespace

QString HomeFolder::of(uid_t user) {
    if (homeIsAbsolute())
        return QFile::decodeName(qgetenv("HOME"));
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return {};
    return QFile::decodeName(found->pw_dir);
}

QString HomeFolder::documents() {
    // QStandardPaths reads the user dirs relative to HOME, so it is asked only when HOME holds.
    if (homeIsAbsolute()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return docs.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : docs;
    }
    const QString home = of(::getuid());
    return home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral("Documents"));
}

} // namespace zp
