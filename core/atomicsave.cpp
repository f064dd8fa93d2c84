#include "core/atomicsave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>

#include "core/durablefile.h"
#include "core/filegroup.h"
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

// The new file's permissions: the old file's, or, when the system cannot
// tell them, what a new file gets (never none at all).
void TakePermissions(QSaveFile &file, const QString &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(path.toStdU16String()), ec);
    if (ec || status.type() != fs::file_type::regular)
        return;
    const fs::perms p = status.permissions();
    const auto has = [p](fs::perms bit) { return (p & bit) != fs::perms::none; };
    QFile::Permissions q;
    if (has(fs::perms::owner_read))
        q |= QFile::ReadOwner | QFile::ReadUser;
    if (has(fs::perms::owner_write))
        q |= QFile::WriteOwner | QFile::WriteUser;
    if (has(fs::perms::group_read))
        q |= QFile::ReadGroup;
    if (has(fs::perms::group_write))
        q |= QFile::WriteGroup;
    if (has(fs::perms::others_read))
        q |= QFile::ReadOther;
    if (has(fs::perms::others_write))
        q |= QFile::WriteOther;
    file.setPermissions(q);
}

// Puts the finished file in the place of path: the system's number when it
// could not (the finished file then goes), 0 once it is there.
int Replace(const QString &finished, const QString &path)
{
    GiveGroupOf(finished, path);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(finished.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (!ec)
        return 0;
    QFile::remove(finished);
    return SystemErrorOf(ec);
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
    // The new file is made and finished under a hidden name of this
    // program's own, so that a kill leaves nothing a user could take for
    // theirs; it then replaces the file in one step.
    const QString finished = HiddenNameBeside(path);
    const QFileInfo info(path);
    std::unique_ptr<QSaveFile> file;
    bool opened = false;
    // A file the user may not write is not replaced behind its permissions.
    if (!info.exists() || info.isWritable()) {
        file = openFile ? openFile(finished) : std::make_unique<QSaveFile>(finished);
        // Qt's own fallback for a closed folder opens the file with truncation.
        file->setDirectWriteFallback(false);
        opened = file->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    if (!opened) {
        int error = file ? NewFileError(finished) : AccessDeniedError();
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
    TakePermissions(*file, path);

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
    const int error = file->commit() ? Replace(finished, path) : LastSystemError();
    if (error != 0) {
        if (inPlaceInstead)
            *inPlaceInstead = info.isFile() && info.isWritable() && StickyFolder(info.absolutePath());
        return SystemFailed(error);
    }
    return SyncFolderOf(path);
}

} // namespace

QString HiddenNameBeside(const QString &path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".pd4sb-")
           + QString::number(QRandomGenerator::global()->generate64(), 36);
}

QStringList HiddenNamePatterns(const QString &path)
{
    return {QStringLiteral(".") + QFileInfo(path).fileName() + QStringLiteral("*.pd4sb-*")};
}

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
