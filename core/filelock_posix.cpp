#include "core/filelock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file description's lock: a second open of the file, even in the
// same process, conflicts with it, and closing another descriptor of the
// file does not drop it, as it would a classic POSIX lock.
struct flock Whole(short type)
{
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return whole;
}

int OpenExisting(const QByteArray &name, int access)
{
    // Non-blocking, so that a pipe in the file's place cannot hold up the start.
    return ::open(name.constData(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
}

// Anything but a plain file is refused with the system's word for it.
int NotAFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    return S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

} // namespace

FileLock::Outcome FileLock::take(const QString &path, Create create, const QString &likeFile)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // Opened first without O_CREAT: a sticky shared folder refuses O_CREAT on
    // another user's file even where its permissions allow writing.
    for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
        fd = OpenExisting(name, O_RDWR);
        if (fd >= 0)
            break;
        if (errno != ENOENT) {
            // A folder, a link or a file this user may not write: it is
            // there, in the way of a lock.
            m_error = errno;
            return Outcome::Failed;
        }
        if (create == Create::Never) {
            m_error = ENOENT;
            return Outcome::Missing;
        }
        struct stat like {};
        const bool hasLike = !likeFile.isEmpty() && ::stat(QFile::encodeName(likeFile).constData(), &like) == 0;
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            // Whoever may write the journal may lock it, whatever this user's umask.
            if (hasLike)
                ::fchmod(fd, like.st_mode & 0666);
            break;
        }
        if (errno != EEXIST) {
            m_error = errno;
            return Outcome::Missing;
        }
        // Made by another program in between: open that one.
    }
    if (fd < 0) {
        m_error = errno;
        return Outcome::Failed;
    }
    if (const int error = NotAFile(fd); error != 0) {
        ::close(fd);
        m_error = error;
        return Outcome::Failed;
    }
    struct flock whole = Whole(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES)
            return Outcome::Busy;
        m_error = error;
        return Outcome::Failed;
    }
    m_handle = fd;
    m_error = 0;
    return Outcome::Taken;
}

void FileLock::release()
{
    if (m_handle != -1)
        ::close(int(m_handle));
    m_handle = -1;
}

bool FileLockHeld(const QString &path)
{
    // Asking needs no right to write the file.
    const int fd = OpenExisting(QFile::encodeName(path), O_RDONLY);
    if (fd < 0)
        return false;
    struct flock whole = Whole(F_WRLCK);
    const bool held = NotAFile(fd) == 0 && ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
