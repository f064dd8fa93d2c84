#include "core/filelock.h"

#include <QDir>

#include <windows.h>

namespace {

// Windows' locks are mandatory: a lock on the data would refuse the program's
// own reads of the journal through another handle. A byte far past the end
// of any journal is locked instead; only another lock meets it.
constexpr DWORD LockOffsetHigh = 0x7fffffff;

} // namespace

FileLock::Outcome FileLock::take(const QString &path)
{
    release();
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Shared for deletion, so that the save's rename can replace the file.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = qt_error_string(int(GetLastError()));
        return Outcome::Failed;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        m_error = qt_error_string(ERROR_INVALID_FUNCTION);
        return Outcome::Failed;
    }
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return Outcome::Busy;
        m_error = qt_error_string(int(error));
        return Outcome::Failed;
    }
    m_handle = reinterpret_cast<qintptr>(file);
    m_error.clear();
    return Outcome::Taken;
}

void FileLock::release()
{
    // Closing the handle drops its lock.
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
}

bool ProcessRunning(qint64 pid)
{
    if (pid <= 0 || pid > qint64(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) // another user's process refuses the question: it runs all the same
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}
