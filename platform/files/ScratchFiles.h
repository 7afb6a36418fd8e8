#pragma once

#include <QString>

namespace zp {

// The names of the files a document is drawn into before it is finished (the PDF printer's
// hidden partial file where the file system cannot make an unnamed one, the spool file for the
// print server), and the removal of those a process left behind when it was
// killed. Each name carries the process id and its owner holds an advisory lock on it while it
// is open: a file whose process is gone and which nobody holds is stale.
class ScratchFiles final {
public:
    // A QTemporaryFile template in the temporary folder: zorvaneprint-<pid>-XXXXXX.<suffix>.
    static QString temporaryTemplate(const char* suffix);
    // The hidden partial file's name in the PDF printer's folder: .zorvaneprint-<pid>-<hex>.part.
    static QString partialName(quint32 random);
    // A mkdtemp template in the temporary folder for a run's own folder (see ScratchFolder):
    // zorvaneprint-<owner>-<pid>-XXXXXX.
    static QString folderTemplate(const char* owner);
    // Marks an open scratch file (or folder) as in use for as long as it stays open.
    static void hold(int fd);
    // Removes what a scratch folder, open as folderFd, holds; never follows a symbolic link.
    static void emptyFolder(int folderFd);
    // Removes this user's stale scratch files from the folder: spool files and runs' own folders (with what
    // they hold) from the temporary folder, hidden partial files from the PDF printer's, so that a user's own
    // file that happens to look like ours is never touched. Returns how many went. Never
    // follows a symbolic link, never touches other users' files.
    enum class Folder { Temporary, PdfPrinter };
    static int removeStale(const QString& folder, Folder kind);
};

} // namespace zp
