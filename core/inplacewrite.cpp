#include "core/inplacewrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/disksync.h"
#include "core/fileerror.h"

namespace {

const QByteArray RecordMark = QByteArrayLiteral("pd4sb rollback 1");

QByteArray Digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The rollback copy's bytes: a header naming the file and the bytes the
// write was to leave (as a digest, so that a finished write is recognised),
// then the old bytes themselves.
QByteArray Record(const QString &path, const QByteArray &fresh, const QByteArray &old)
{
    return RecordMark + '\n' + QFileInfo(path).absoluteFilePath().toUtf8() + '\n' + Digest(fresh) + '\n'
           + QByteArray::number(old.size()) + '\n' + old;
}

struct ParsedRecord {
    bool valid = false;
    QString path;
    QByteArray freshDigest;
    QByteArray old;
};

ParsedRecord Parse(const QByteArray &record)
{
    ParsedRecord r;
    qsizetype at = 0;
    QByteArray lines[4];
    for (QByteArray &line : lines) {
        const qsizetype end = record.indexOf('\n', at);
        if (end < 0)
            return r;
        line = record.mid(at, end - at);
        at = end + 1;
    }
    bool sized = false;
    const qsizetype size = lines[3].toLongLong(&sized);
    if (lines[0] != RecordMark || !sized || size != record.size() - at)
        return r;
    r.valid = true;
    r.path = QString::fromUtf8(lines[1]);
    r.freshDigest = lines[2];
    r.old = record.mid(at);
    return r;
}

// The whole file from its start; the system's reason when it cannot be read.
QString ReadWhole(QFile &file, QByteArray *bytes)
{
    bytes->clear();
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return PlainFileError(file.errorString(), FileAccess::Read);
        if (n == 0)
            return {};
        bytes->append(chunk.constData(), n);
    }
}

// Writes data over the file from its start, syncs it, cuts it to the length
// of data and syncs again. The system's reason for the first step that fails.
QString WriteOver(QFile &file, const QByteArray &data)
{
    if (!file.seek(0))
        return PlainFileError(file.errorString());
    for (qint64 at = 0; at < data.size();) {
        const qint64 n = file.write(data.constData() + at, data.size() - at);
        if (n < 0)
            return PlainFileError(file.errorString());
        if (n == 0)
            return NothingWrittenText();
        at += n;
    }
    QString error = SyncFileToDisk(file.handle());
    if (!error.isEmpty())
        return PlainFileError(error);
    if (!file.resize(data.size()))
        return PlainFileError(file.errorString());
    error = SyncFileToDisk(file.handle());
    return PlainFileError(error);
}

// The copy's job is done. Should it stay anyway, the digest in it shows the
// next start that the write finished.
void DropCopy(const QString &copy)
{
    if (QFile::remove(copy))
        SyncFolderToDisk(QFileInfo(copy).absolutePath());
}

QFile::OpenMode Overwriting() { return QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly; }

} // namespace

QString RollbackFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/pd4sb");
}

QString RollbackCopyPath(const QString &path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(full), QCryptographicHash::Sha1).toHex().left(16);
    return RollbackFolder() + QStringLiteral("/%1-%2.rollback").arg(QFileInfo(path).fileName(),
                                                                   QString::fromLatin1(hash));
}

SaveOutcome WriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(Overwriting()))
        return SaveFailed(PlainFileError(file.errorString()));
    QByteArray old;
    const QString unread = ReadWhole(file, &old);
    if (!unread.isEmpty())
        return SaveFailed(unread);
    if (old == bytes) {
        SaveOutcome r;
        r.errorString = PlainFileError(SyncFileToDisk(file.handle()));
        r.ok = r.errorString.isEmpty();
        r.unconfirmed = !r.ok;
        return r;
    }

    const QString folder = RollbackFolder();
    const QString copy = RollbackCopyPath(path);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return SaveFailed(QStringLiteral("Не удалось создать папку %1 для копии, нужной для записи файла на "
                                         "место. Файл остался прежним.")
                              .arg(QDir::toNativeSeparators(folder)));
    const SaveOutcome kept = SaveAtomically(copy, Record(path, bytes, old));
    if (!kept.ok) {
        QFile::remove(copy);
        return SaveFailed(QStringLiteral("Не удалось сохранить копию файла для отката в %1: %2. "
                                         "Файл остался прежним.")
                              .arg(QDir::toNativeSeparators(copy), kept.errorString));
    }

    const QString failure = WriteOver(file, bytes);
    if (failure.isEmpty()) {
        DropCopy(copy);
        SaveOutcome r;
        r.ok = true;
        return r;
    }
    const QString undone = WriteOver(file, old);
    if (undone.isEmpty()) {
        DropCopy(copy);
        return SaveFailed(QStringLiteral("%1. Файл остался прежним.").arg(failure));
    }
    return SaveFailed(QStringLiteral("%1. Прежнее содержимое файла вернуть не удалось (%2): оно будет "
                                     "возвращено из копии %3 при следующем запуске программы.")
                          .arg(failure, undone, QDir::toNativeSeparators(copy)));
}

RestoreOutcome RestoreInterruptedWrite(const QString &path)
{
    RestoreOutcome r;
    const QString copy = RollbackCopyPath(path);
    QFile record(copy);
    if (!record.exists())
        return r;
    QByteArray bytes;
    QString error = record.open(QIODevice::ReadOnly) ? ReadWhole(record, &bytes)
                                                      : PlainFileError(record.errorString(), FileAccess::Read);
    record.close();
    const ParsedRecord parsed = error.isEmpty() ? Parse(bytes) : ParsedRecord{};
    if (error.isEmpty() && !parsed.valid) {
        // Copies appear only whole: this one is no copy of ours.
        DropCopy(copy);
        return r;
    }
    if (error.isEmpty() && parsed.path != QFileInfo(path).absoluteFilePath())
        return r; // another file's, by a clash of names

    if (error.isEmpty()) {
        QFile file(path);
        if (!file.exists()) {
            const SaveOutcome written = SaveAtomically(path, parsed.old);
            error = written.ok ? QString() : written.errorString;
        } else if (!file.open(Overwriting())) {
            error = PlainFileError(file.errorString());
        } else {
            QByteArray now;
            error = ReadWhole(file, &now);
            if (error.isEmpty() && Digest(now) == parsed.freshDigest) {
                DropCopy(copy); // the write finished: nothing to undo
                return r;
            }
            if (error.isEmpty())
                error = WriteOver(file, parsed.old);
        }
    }
    if (!error.isEmpty()) {
        r.failed = true;
        r.errorString = error;
        r.copyPath = copy;
        return r;
    }
    DropCopy(copy);
    r.restored = true;
    return r;
}
