/*
 * Turns the results of writes and syncs into a FileOutcome: a default one means success, a failed
 * system call carries the system's error number.
 */
#include "core/durablefile.h"

#include <QFileDevice>
#include <QFileInfo>

#include "core/disksync.h"
#include "core/syserror.h"

FileOutcome WriteAllBytes(QFileDevice &file, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 n = file.write(data + done, size - done);
        if (n < 0)
            return SystemFailed(LastSystemError());
        if (n == 0) // no error from the system, so no number to tell
            return FileFailure(NothingWrittenText());
        // After a short write of 3 bytes out of 10, the next round offers the remaining 7.
        done += n;
    }
    return {};
}

FileOutcome SyncToDisk(QFileDevice &file)
{
    const int error = SyncFileToDisk(file.handle());
    return error == 0 ? FileOutcome{} : SystemFailed(error);
}

FileOutcome SyncFolderOf(const QString &path)
{
    // The folder is the one that holds path.
    const int error = SyncFolderToDisk(QFileInfo(path).absolutePath());
    if (error == 0)
        return {};
    FileOutcome r = SystemFailed(error);
    r.unconfirmed = true;
    return r;
}
