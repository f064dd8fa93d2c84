#pragma once
// An exclusive lock on a file itself, which the system drops when its holder
// ends, however it ends; and whether a process still runs. One file per
// system beside this header does it.

#include <QString>

class FileLock {
public:
    enum class Outcome { Taken, Busy, Failed };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens the existing file at path for writing (never creating or cutting
    // it) and locks it whole. Busy: another open of it holds the lock, in
    // this process or another. Failed: errorString() says why.
    Outcome take(const QString &path);
    void release();
    bool held() const { return m_handle != -1; }
    const QString &errorString() const { return m_error; }

private:
    qintptr m_handle = -1;
    QString m_error;
};

// This machine's name as QLockFile writes it into a lock file (Windows:
// the computer name, not the network host name).
QString LockHostName();

// A QLockFile, of this program or another on this machine, holds the lock
// file now: the system's own lock on it (POSIX) or its share mode (Windows).
bool LockFileHeld(const QString &lockPath);

// A process with this id runs on this machine, whoever's it is. Where the
// system gives ids out again soon (Windows), it must also be the program
// named app (as QLockFile writes it) to count.
bool ProcessRunning(qint64 pid, const QString &app);
