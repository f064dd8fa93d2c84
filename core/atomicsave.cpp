#include "core/atomicsave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

#include "core/disksync.h"
#include "core/fileerror.h"
#include "core/inplacewrite.h"
#include "core/syserror.h"

namespace {

constexpr qint64 ChunkSize = 1024 * 1024;

// A working folder deleted while the program runs still opens as ".", but
// takes no new file, and the system then speaks of permissions.
bool FolderGone(const QString &path)
{
    const QFileInfo info(path);
    if (info.isRelative() && QDir::currentPath().isEmpty())
        return true;
    return !QFileInfo(info.absolutePath()).isDir();
}

// A shared folder where only a file's owner may replace or remove it.
bool StickyFolder(const QString &folder)
{
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(folder.toStdU16String()), ec);
    return !ec && (status.permissions() & std::filesystem::perms::sticky_bit) != std::filesystem::perms::none;
}

// The temporary file goes; the file it was to replace stays as it was.
FileOutcome Abandon(QSaveFile &file, const FileOutcome &failure)
{
    file.cancelWriting();
    return failure;
}

// The name is in the folder; whether it survives a power cut is the folder's sync.
FileOutcome Durable(const QString &path)
{
    const int notSynced = SyncFolderToDisk(QFileInfo(path).absolutePath());
    if (notSynced == 0)
        return {};
    FileOutcome r = SystemFailed(notSynced);
    r.unconfirmed = true;
    return r;
}

// Everything source holds goes into path. QSaveFile alone is not enough:
// it keeps up to 16 KB in its buffer, and a failure to write that out at
// commit() still renames the short file over the old one (Qt 6.4); it also
// ignores a failed sync. So the writes here are unbuffered and each one is
// checked, and the size and the sync are proven before the commit.
// *inPlaceInstead tells that the folder took no temporary file, or refused
// to replace the file with it (a shared folder where only a file's owner may
// replace it), while the file itself may be written.
FileOutcome WriteAll(QIODevice &source, const QString &path, const SaveFileFactory &openFile,
                     bool *inPlaceInstead = nullptr)
{
    std::unique_ptr<QSaveFile> file = openFile ? openFile(path) : std::make_unique<QSaveFile>(path);
    // Qt's own fallback for a closed folder opens the file with truncation.
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        int error = LastSystemError();
        const QFileInfo info(path);
        // QSaveFile refuses a file it may not write before asking the system.
        if (info.exists() && !info.isWritable())
            error = AccessDeniedError();
        if (inPlaceInstead)
            *inPlaceInstead = info.isFile()
                              && (!QFileInfo(info.absolutePath()).isWritable()
                                  || KindOfSystemError(error) == SystemFailure::AccessDenied);
        if (FolderGone(path))
            return FileFailure(QStringLiteral("Папка файла не найдена: возможно, она удалена (%1)")
                                   .arg(qt_error_string(error)),
                               error);
        return SystemFailed(error);
    }

    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n < 0)
            return Abandon(*file, SystemFailed(LastSystemError(), FileAccess::Read));
        if (n == 0)
            break;
        // A short write is tried again for the rest, so that the system
        // names its reason when it cannot take any more.
        for (qint64 at = 0; at < n;) {
            const qint64 written = file->write(chunk.constData() + at, n - at);
            if (written < 0)
                return Abandon(*file, SystemFailed(LastSystemError()));
            if (written == 0) // no error from the system, so no number to tell
                return Abandon(*file, FileFailure(NothingWrittenText()));
            at += written;
        }
        total += n;
    }
    if (file->size() != total)
        return Abandon(*file,
                       FileFailure(QStringLiteral("В файл записано %1 байт из %2").arg(file->size()).arg(total)));
    if (const int notSynced = SyncFileToDisk(file->handle()); notSynced != 0)
        return Abandon(*file, SystemFailed(notSynced));
    if (!file->commit()) {
        const int error = LastSystemError();
        const QFileInfo info(path);
        if (inPlaceInstead)
            *inPlaceInstead = info.isFile() && info.isWritable() && StickyFolder(info.absolutePath());
        return SystemFailed(error);
    }
    return Durable(path);
}

} // namespace

FileOutcome SaveAtomically(const QString &path, const QByteArray &bytes, const SaveFileFactory &openFile,
                           SaveMode mode)
{
    if (mode == SaveMode::InPlace)
        return WriteInPlace(path, bytes);
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    bool inPlaceInstead = false;
    const FileOutcome r = WriteAll(source, path, openFile, &inPlaceInstead);
    // A folder closed to new files may still hold a file open to writing.
    return inPlaceInstead ? WriteInPlace(path, bytes) : r;
}

FileOutcome CopyAtomically(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return SystemFailed(LastSystemError(), FileAccess::Read);
    return WriteAll(source, to, {});
}

FileOutcome RemoveDurably(const QString &path)
{
    QFile file(path);
    if (!file.remove()) {
        const int error = LastSystemError();
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return SystemFailed(error);
    }
    return Durable(path);
}
