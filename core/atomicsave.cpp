#include "core/atomicsave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/disksync.h"
#include "core/fileerror.h"

namespace {

constexpr qint64 ChunkSize = 1024 * 1024;

SaveOutcome Failed(const QString &reason)
{
    SaveOutcome r;
    r.errorString = reason.isEmpty() ? QStringLiteral("Неизвестная ошибка записи") : reason;
    return r;
}

// A working folder deleted while the program runs still opens as ".", but
// takes no new file, and the system then speaks of permissions.
bool FolderGone(const QString &path)
{
    const QFileInfo info(path);
    if (info.isRelative() && QDir::currentPath().isEmpty())
        return true;
    return !QFileInfo(info.absolutePath()).isDir();
}

// The temporary file goes; the file it was to replace stays as it was.
SaveOutcome Abandon(QSaveFile &file, const QString &reason)
{
    file.cancelWriting();
    return Failed(reason);
}

// Everything source holds goes into path. QSaveFile alone is not enough:
// it keeps up to 16 KB in its buffer, and a failure to write that out at
// commit() still renames the short file over the old one (Qt 6.4); it also
// ignores a failed sync. So the writes here are unbuffered and each one is
// checked, and the size and the sync are proven before the commit.
SaveOutcome WriteAll(QIODevice &source, const QString &path, const SaveFileFactory &openFile)
{
    std::unique_ptr<QSaveFile> file = openFile ? openFile(path) : std::make_unique<QSaveFile>(path);
    // A folder closed to new files may still hold a file open to writing.
    file->setDirectWriteFallback(true);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (FolderGone(path))
            return Failed(QStringLiteral("Папка файла не найдена: возможно, она удалена (%1)")
                              .arg(file->errorString()));
        return Failed(PlainFileError(file->errorString()));
    }

    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n < 0)
            return Abandon(*file, PlainFileError(source.errorString(), FileAccess::Read));
        if (n == 0)
            break;
        // A short write is tried again for the rest, so that the system
        // names its reason when it cannot take any more.
        for (qint64 at = 0; at < n;) {
            const qint64 written = file->write(chunk.constData() + at, n - at);
            if (written <= 0)
                return Abandon(*file, PlainFileError(file->errorString()));
            at += written;
        }
        total += n;
    }
    if (file->size() != total)
        return Abandon(*file, QStringLiteral("В файл записано %1 байт из %2").arg(file->size()).arg(total));
    const QString notSynced = SyncFileToDisk(file->handle());
    if (!notSynced.isEmpty())
        return Abandon(*file, PlainFileError(notSynced));
    if (!file->commit())
        return Failed(PlainFileError(file->errorString()));
    SyncFolderToDisk(QFileInfo(path).absolutePath());
    SaveOutcome r;
    r.ok = true;
    return r;
}

} // namespace

SaveOutcome SaveAtomically(const QString &path, const QByteArray &bytes, const SaveFileFactory &openFile)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return WriteAll(source, path, openFile);
}

SaveOutcome CopyAtomically(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Failed(PlainFileError(source.errorString(), FileAccess::Read));
    return WriteAll(source, to, {});
}
