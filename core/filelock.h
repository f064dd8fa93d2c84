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

// A process with this id runs on this machine, whoever's it is.
bool ProcessRunning(qint64 pid);
