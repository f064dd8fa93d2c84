#include "core/disksync.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The system's text for a failed sync; a file system that cannot sync
// (EINVAL) has nothing more to flush.
QString SyncResult(int fd)
{
    int r;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 || errno == EINVAL ? QString() : qt_error_string(errno);
}

} // namespace

QString SyncFileToDisk(int handle) { return SyncResult(handle); }

QString SyncFolderToDisk(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    const QString error = SyncResult(fd);
    ::close(fd);
    return error;
}
