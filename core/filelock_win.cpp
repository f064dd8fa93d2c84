#include "core/filelock.h"

#include <windows.h>

FileLock::Outcome FileLock::take(const QString &)
{
    // Windows refuses to replace a file while any handle to it is open (tried
    // under Wine: MoveFileExW fails with ERROR_ACCESS_DENIED even with
    // FILE_SHARE_DELETE), and every save replaces the journal. So the journal
    // itself is never held here: the lock file beside it is the only guard.
    release();
    m_error = QStringLiteral("Windows не позволяет заблокировать файл журнала, не запретив его замену");
    return Outcome::Failed;
}

void FileLock::release() { m_handle = -1; }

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
