#include "core/filelock.h"

#include <QDir>
#include <QFileInfo>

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

QString LockHostName() { return qEnvironmentVariable("COMPUTERNAME"); }

bool LockFileHeld(const QString &lockPath)
{
    // QLockFile keeps the file it holds open for writing, shared for reading only.
    const std::wstring name = QDir::toNativeSeparators(lockPath).toStdWString();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

bool ProcessRunning(qint64 pid, const QString &app)
{
    if (pid <= 0 || pid > qint64(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) // another user's process refuses the question: it runs all the same
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    // Windows gives a gone program's id to the next one soon: another
    // program under that id is no holder. A name that cannot be read counts.
    wchar_t image[MAX_PATH];
    DWORD length = MAX_PATH;
    if (running && !app.isEmpty() && QueryFullProcessImageNameW(process, 0, image, &length)) {
        const QString name = QFileInfo(QString::fromWCharArray(image, int(length))).completeBaseName();
        running = name.compare(app, Qt::CaseInsensitive) == 0;
    }
    CloseHandle(process);
    return running;
}
