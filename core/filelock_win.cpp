#include "core/filelock.h"

#include <QDir>

#include <windows.h>

namespace {

// One byte far past any end a journal reaches: a Windows lock keeps others
// from the bytes it covers, and nobody reads or writes there.
constexpr DWORD LockOffsetHigh = 0x7fffffff;

OVERLAPPED LockedByte()
{
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    return at;
}

HANDLE Open(const QString &path, DWORD access, DWORD disposition)
{
    // Shared for everything, so that the journal can still be read, written
    // in place and, for the lock file, opened by the next program to ask.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsPlainFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info)
           && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

FileIdentity IdentityOfHandle(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FileIdentity id;
    if (!GetFileInformationByHandle(file, &info)) {
        id.known = false;
        return id;
    }
    id.device = info.dwVolumeSerialNumber;
    id.index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.links = info.nNumberOfLinks;
    id.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    id.modified = qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return id;
}

// Why this user may not write the file (no right, a write-protected disk);
// 0 when it may, or cannot tell.
DWORD WriteError(const QString &path)
{
    if (path.isEmpty())
        return 0;
    HANDLE file = Open(path, GENERIC_WRITE, OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? error : 0;
}

} // namespace

FileIdentity IdentityOf(const QString &path)
{
    // Attributes only: no right to read the file is needed, nor is it held up.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        FileIdentity none;
        none.known = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return none;
    }
    const FileIdentity id = IdentityOfHandle(file);
    CloseHandle(file);
    return id;
}

FileLock::Outcome FileLock::take(const QString &path, Create create, const QString &likeFile)
{
    release();
    HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            m_error = int(error);
            return Outcome::Failed;
        }
        if (create == Create::Never) {
            m_error = int(error);
            return Outcome::Missing;
        }
        // A user who may only read the journal has nothing to lock it for.
        if (const DWORD refused = WriteError(likeFile); refused != 0) {
            m_error = int(refused);
            return Outcome::Missing;
        }
        // OPEN_ALWAYS: made here, or by another program in between.
        file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
        if (file == INVALID_HANDLE_VALUE) {
            m_error = int(GetLastError());
            return Outcome::Missing;
        }
    }
    if (!IsPlainFile(file)) {
        CloseHandle(file);
        m_error = ERROR_DIRECTORY;
        return Outcome::Failed;
    }
    OVERLAPPED at = LockedByte();
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION)
            return Outcome::Busy;
        m_error = int(error);
        return Outcome::Failed;
    }
    m_handle = reinterpret_cast<qintptr>(file);
    m_error = 0;
    return Outcome::Taken;
}

void FileLock::release()
{
    // Closing the handle drops its lock.
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
}

int WriteRefusal(const QString &path) { return int(WriteError(path)); }

bool FileLock::stillAt(const QString &path) const
{
    if (m_handle == -1)
        return false;
    const FileIdentity held = IdentityOfHandle(reinterpret_cast<HANDLE>(m_handle));
    if (!held.known)
        return true;
    // A look that failed proves nothing either way: the holder stays.
    const FileIdentity now = IdentityOf(path);
    return held.links > 0 && (!now.known || held.sameFile(now));
}

bool FileLockHeld(const QString &path, bool *known)
{
    HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
    if (known)
        *known = file != INVALID_HANDLE_VALUE || GetLastError() == ERROR_FILE_NOT_FOUND;
    if (file == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED at = LockedByte();
    bool held = false;
    if (IsPlainFile(file)) {
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            at = LockedByte();
            UnlockFileEx(file, 0, 1, 0, &at);
        } else {
            held = GetLastError() == ERROR_LOCK_VIOLATION;
        }
    }
    CloseHandle(file);
    return held;
}
