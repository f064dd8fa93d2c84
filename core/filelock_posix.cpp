#include "core/filelock.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::Outcome FileLock::take(const QString &path)
{
    release();
    // Non-blocking, so that a pipe in the file's place cannot hold up the start.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        m_error = qt_error_string(errno);
        return Outcome::Failed;
    }
    struct stat st {};
    const int notAFile = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (notAFile != 0) {
        m_error = qt_error_string(notAFile);
        ::close(fd);
        return Outcome::Failed;
    }
    // An open file description's lock: it is not dropped when this process
    // closes another descriptor of the same file, as a classic one would be.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES)
            return Outcome::Busy;
        m_error = qt_error_string(error);
        return Outcome::Failed;
    }
    m_handle = fd;
    m_error.clear();
    return Outcome::Taken;
}

void FileLock::release()
{
    if (m_handle != -1)
        ::close(int(m_handle));
    m_handle = -1;
}

QString LockHostName() { return QSysInfo::machineHostName(); }

bool LockFileHeld(const QString &lockPath)
{
    // QLockFile keeps a flock on the file it holds; flock conflicts even
    // within one process, between two opens of the file.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool ProcessRunning(qint64 pid, const QString &)
{
    // Another user's process answers EPERM: it runs all the same.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
