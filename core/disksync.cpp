/*
 * Flushes files and folders with fsync on Unix; elsewhere both functions do nothing.
 */
#include "core/disksync.h"

#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString SyncFileToDisk(int handle)
{
    int r;
    // A signal can interrupt fsync, so EINTR repeats the call.
    do
        r = ::fsync(handle);
    while (r != 0 && errno == EINTR);
    // A file system that cannot sync (EINVAL) has nothing more to flush.
    return r == 0 || errno == EINVAL ? QString() : qt_error_string(errno);
}

// Best effort: a folder that cannot be opened or synced goes unreported.
void SyncFolderToDisk(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

#else

QString SyncFileToDisk(int) { return {}; }
void SyncFolderToDisk(const QString &) {}

#endif
