#include "core/filelock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

FileIdentity Identity(const struct stat &st)
{
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.index = quint64(st.st_ino);
    id.links = quint64(st.st_nlink);
    id.size = qint64(st.st_size);
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return id;
}

constexpr int NoFile = -1;
constexpr int MadeByAnother = -2;

// Makes the file at name, already with likeFile's group and permissions:
// it is made under a hidden name of this program's, set up there and only
// then linked into place, so that nobody ever opens it half set up. Returns
// the open file, NoFile with *error set, or MadeByAnother.
int MakeLike(const QByteArray &name, const struct stat &like, int *error)
{
    const QFileInfo info(QFile::decodeName(name));
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray hidden = QFile::encodeName(
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".pd4sb-")
            + QString::number(QRandomGenerator::global()->generate64(), 36));
        const int fd = ::open(hidden.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = errno;
            return NoFile;
        }
        // Another group than the user's own is given only to its members:
        // without it, the folder's or the user's group stays.
        [[maybe_unused]] const int grouped = ::fchown(fd, uid_t(-1), like.st_gid);
        if (::fchmod(fd, like.st_mode & 0666) != 0) {
            *error = errno;
            ::unlink(hidden.constData());
            ::close(fd);
            return NoFile;
        }
        const int linked = ::link(hidden.constData(), name.constData()) == 0 ? 0 : errno;
        ::unlink(hidden.constData());
        if (linked == 0)
            return fd;
        ::close(fd);
        if (linked == EEXIST)
            return MadeByAnother;
        // A starting program may have tidied the hidden name away: again.
        if (linked == ENOENT)
            continue;
        // A file system without hard links keeps no permissions worth giving either.
        if (linked == EPERM || linked == EOPNOTSUPP || linked == EMLINK) {
            const int made = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                                    like.st_mode & 0666);
            if (made >= 0)
                return made;
            if (errno == EEXIST)
                return MadeByAnother;
            *error = errno;
            return NoFile;
        }
        *error = linked;
        return NoFile;
    }
    *error = EEXIST;
    return NoFile;
}

// Makes the file at name, or finds one made meanwhile (MadeByAnother).
int Make(const QByteArray &name, const QString &likeFile, int *error)
{
    struct stat like {};
    const QByteArray likeName = QFile::encodeName(likeFile);
    if (!likeFile.isEmpty() && ::stat(likeName.constData(), &like) == 0 && S_ISREG(like.st_mode)) {
        // A user who may only read the journal has nothing to lock it for.
        if (::faccessat(AT_FDCWD, likeName.constData(), W_OK, AT_EACCESS) != 0) {
            *error = errno;
            return NoFile;
        }
        return MakeLike(name, like, error);
    }
    // No journal yet: whoever may add it to the folder may write it.
    const QFileInfo info(QFile::decodeName(name));
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &like) == 0 && S_ISDIR(like.st_mode))
        return MakeLike(name, like, error);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd >= 0)
        return fd;
    if (errno == EEXIST)
        return MadeByAnother;
    *error = errno;
    return NoFile;
}

// A lock file of this user's made before the journal was shared, or by an
// earlier version, is given the journal's group and permissions, so that
// whoever may write the journal may lock it from now on.
void Share(int fd, const QString &likeFile)
{
    struct stat own {};
    struct stat like {};
    if (likeFile.isEmpty() || ::fstat(fd, &own) != 0 || own.st_uid != ::geteuid()
        || ::stat(QFile::encodeName(likeFile).constData(), &like) != 0 || !S_ISREG(like.st_mode))
        return;
    // Another group than the user's own is given only to its members.
    if (own.st_gid != like.st_gid && ::fchown(fd, uid_t(-1), like.st_gid) != 0)
        return;
    if ((own.st_mode & 0666) != (like.st_mode & 0666))
        ::fchmod(fd, (own.st_mode & 0666) | (like.st_mode & 0666));
}

} // namespace

FileIdentity IdentityOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        FileIdentity none;
        none.known = errno == ENOENT || errno == ENOTDIR;
        return none;
    }
    return Identity(st);
}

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
        int error = 0;
        fd = Make(name, likeFile, &error);
        if (fd == NoFile) {
            m_error = error;
            return Outcome::Missing;
        }
        // MadeByAnother: open that one.
    }
    if (fd < 0) {
        m_error = EEXIST;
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
    if (create == Create::IfMissing)
        Share(fd, likeFile);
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

bool FileLock::stillAt(const QString &path) const
{
    struct stat held {};
    if (m_handle == -1 || ::fstat(int(m_handle), &held) != 0 || held.st_nlink == 0)
        return false;
    // A look that failed proves nothing either way: the holder stays.
    const FileIdentity now = IdentityOf(path);
    return !now.known || Identity(held).sameFile(now);
}

int WriteRefusal(const QString &path)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

bool FileLockHeld(const QString &path, bool *known)
{
    // Asking needs no right to write the file.
    const int fd = OpenExisting(QFile::encodeName(path), O_RDONLY);
    if (known)
        *known = fd >= 0 || errno == ENOENT;
    if (fd < 0)
        return false;
    struct flock whole = Whole(F_WRLCK);
    const bool held = NotAFile(fd) == 0 && ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
