#include "core/disksync.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The system's number for a failed sync; a file system that cannot sync
// (EINVAL) has nothing more to flush.
int SyncResult(int fd)
{
    int r;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 || errno == EINVAL ? 0 : errno;
}

} // namespace

int SyncFileToDisk(int handle) { return SyncResult(handle); }

int SyncFolderToDisk(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = SyncResult(fd);
    ::close(fd);
    return error;
}
