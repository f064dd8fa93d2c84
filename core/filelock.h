#pragma once
// A lock on a whole file that the system holds for its holder and drops
// when the holder ends, however it ends: nothing is ever left to guess
// about. One file per system beside this header does it.

#include <QString>

class FileLock {
public:
    enum class Outcome {
        Taken,
        Busy,    // another open of the file holds it, in this program or another
        Missing, // no such file, and none could be made (error() says why)
        Failed,  // the file is there but cannot be opened or locked (error() says why)
    };
    enum class Create { Never, IfMissing };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens the file at path for writing (never cutting it, never through a
    // symbolic link; with IfMissing a missing file is made with the
    // permissions of likeFile, where that exists) and locks it whole.
    Outcome take(const QString &path, Create create = Create::Never, const QString &likeFile = {});
    void release();
    bool held() const { return m_handle != -1; }
    // The system's number for why the last take() failed (errno; GetLastError() on Windows).
    int error() const { return m_error; }

private:
    qintptr m_handle = -1;
    int m_error = 0;
};

// Whether a lock that FileLock takes is held on the existing file at path
// now, by any program: a look only, nothing is kept.
bool FileLockHeld(const QString &path);
