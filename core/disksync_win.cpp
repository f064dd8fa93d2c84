#include "core/disksync.h"

#include <QDir>

#include <io.h>
#include <windows.h>

int SyncFileToDisk(int handle)
{
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (file == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    return FlushFileBuffers(file) ? 0 : int(GetLastError());
}

int SyncFolderToDisk(const QString &folder)
{
    // A folder opens only with backup semantics; NTFS then flushes its entries.
    const std::wstring name = QDir::toNativeSeparators(folder).toStdWString();
    HANDLE dir = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE)
        return int(GetLastError());
    // A file system that cannot flush a folder has nothing more to flush.
    const bool flushed = FlushFileBuffers(dir) || GetLastError() == ERROR_INVALID_FUNCTION;
    const int error = flushed ? 0 : int(GetLastError());
    CloseHandle(dir);
    return error;
}
