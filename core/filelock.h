#pragma once
// A lock on a whole file that the system holds for its holder and drops
// when the holder ends, however it ends: nothing is ever left to guess
// about. One file per system beside this header does it.

#include <QString>

// Which file stands at a path: the same one as long as these stay.
struct FileIdentity {
    quint64 device = 0;
    quint64 index = 0;    // the inode; the file index on Windows
    quint64 links = 0;    // 0: the file has no name left
    qint64 size = -1;     // -1: no file there, or the system could not tell
    qint64 modified = 0;  // in the system's own finest units
    bool known = true;    // false: the system could not tell (an I/O error, no right to look)
    bool exists() const { return size >= 0; }
    // Nobody wrote, replaced or removed the file between the two looks.
    bool unchanged(const FileIdentity &other) const
    {
        return device == other.device && index == other.index && size == other.size && modified == other.modified;
    }
    bool sameFile(const FileIdentity &other) const
    {
        return exists() && other.exists() && device == other.device && index == other.index;
    }
    bool operator==(const FileIdentity &) const = default;
};

// The file at path now (the file itself, never a link's target).
FileIdentity IdentityOf(const QString &path);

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
    // symbolic link) and locks it whole. With IfMissing a missing file is
    // made, but only where this user may write likeFile (or likeFile is not
    // there): it appears at path at once with its final permissions and
    // likeFile's group, so that whoever may write likeFile may open it.
    Outcome take(const QString &path, Create create = Create::Never, const QString &likeFile = {});
    void release();
    bool held() const { return m_handle != -1; }
    // The held file is still the one at path, with its name: nobody removed
    // it or put another file in its place.
    bool stillAt(const QString &path) const;
    // The system's number for why the last take() failed (errno; GetLastError() on Windows).
    int error() const { return m_error; }

private:
    qintptr m_handle = -1;
    int m_error = 0;
};

// Why this user may not write the file at path: the system's number (no
// right, a read-only disk), 0 when it may or when there is no file there.
int WriteRefusal(const QString &path);

// Whether a lock that FileLock takes is held on the existing file at path
// now, by any program: a look only, nothing is kept. *known is false when
// the file could not even be opened to look.
bool FileLockHeld(const QString &path, bool *known = nullptr);
