#include "core/atomicsave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

#include "core/durablefile.h"
#include "core/fileerror.h"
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

// A failure for want of room says how much the new file needs.
FileOutcome WithRoom(const FileOutcome &failure, qint64 size)
{
    if (!WantsRoom(failure))
        return failure;
    return FileFailure(failure.errorString
                           + QStringLiteral(". Новому файлу нужно %1 свободного места, пока прежний ещё на месте, "
                                            "и файлы такого размера должны быть разрешены")
                                 .arg(SizeText(size)),
                       failure.systemError);
}

// The temporary file goes; the file it was to replace stays as it was.
FileOutcome Abandon(QSaveFile &file, const FileOutcome &failure)
{
    file.cancelWriting();
    return failure;
}

// Everything source holds goes into path. QSaveFile alone is not enough:
// it keeps up to 16 KB in its buffer, and a failure to write that out at
// commit() still renames the short file over the old one (Qt 6.4); it also
// ignores a failed sync. So the writes here are unbuffered and each one is
// checked, and the size and the sync are proven before the commit.
FileOutcome WriteAll(QIODevice &source, const QString &path, const SaveFileFactory &openFile,
                     bool *inPlaceInstead = nullptr)
{
    std::unique_ptr<QSaveFile> file = openFile ? openFile(path) : std::make_unique<QSaveFile>(path);
    // Qt's own fallback for a closed folder opens the file with truncation.
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        int error = NewFileError(path);
        const QFileInfo info(path);
        // QSaveFile refuses a file it may not write before asking the system:
        // the system is asked here, for its reason.
        if (info.exists() && !info.isWritable()) {
            QFile existing(path);
            error = existing.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ? AccessDeniedError()
                                                                                   : LastSystemError();
        }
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
        if (const FileOutcome written = WriteAllBytes(*file, chunk.constData(), n); !written.ok)
            return Abandon(*file, WithRoom(written, source.size()));
        total += n;
    }
    if (file->size() != total)
        return Abandon(*file,
                       FileFailure(QStringLiteral("В файл записано %1 байт из %2").arg(file->size()).arg(total)));
    if (const FileOutcome synced = SyncToDisk(*file); !synced.ok)
        return Abandon(*file, WithRoom(synced, total));
    if (!file->commit()) {
        const int error = LastSystemError();
        const QFileInfo info(path);
        if (inPlaceInstead)
            *inPlaceInstead = info.isFile() && info.isWritable() && StickyFolder(info.absolutePath());
        return SystemFailed(error);
    }
    return SyncFolderOf(path);
}

} // namespace

FileOutcome SaveAtomically(const QString &path, const QByteArray &bytes, const SaveFileFactory &openFile,
                           bool *inPlaceInstead)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return WriteAll(source, path, openFile, inPlaceInstead);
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
    return SyncFolderOf(path);
}
