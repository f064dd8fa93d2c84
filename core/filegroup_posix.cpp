#include "core/filegroup.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void GiveGroupOf(const QString &path, const QString &likePath)
{
    struct stat like {};
    struct stat own {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(QFile::encodeName(likePath).constData(), &like) != 0
        || ::lstat(name.constData(), &own) != 0 || own.st_gid == like.st_gid)
        return;
    // Only a member of the group may give it: otherwise the folder's or the user's stays.
    [[maybe_unused]] const int given = ::fchownat(AT_FDCWD, name.constData(), uid_t(-1), like.st_gid,
                                                  AT_SYMLINK_NOFOLLOW);
}
