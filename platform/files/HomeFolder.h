#pragma once

#include <QString>
#include <sys/types.h>

namespace zp {

// Where the user's files go when the environment cannot be trusted to say: a HOME that is unset
// or relative would otherwise put them under the filesystem root ("/Documents").
class HomeFolder final {
public:
    // HOME when it is an absolute path, else the home folder the account database gives the
    // user; empty when neither names one.
    static QString of(uid_t user);
    // The desktop's documents folder (XDG user dirs) when HOME is absolute, else "Documents" in
    // the home folder of the real user; empty when no home folder can be found.
    static QString documents();
};

} // namespace zp
