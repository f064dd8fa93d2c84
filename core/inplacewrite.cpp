#include "core/inplacewrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "core/durablefile.h"
#include "core/fileerror.h"
#include "core/syserror.h"

namespace {

// The record at the very end of a file under an in-place write:
//   [the file's start][old bytes][new bytes][trailer]
// where the old bytes begin at max(old length, new length), so that neither
// the write nor its undo ever reaches them. The trailer holds both lengths
// and a checksum of both byte strings. A journal holds no NUL byte.
const QByteArray TrailerMark = QByteArrayLiteral("\n\0pd4sb-rollback\0");
constexpr qsizetype HexLength = 16;
constexpr qsizetype DigestLength = 64;
const qsizetype TrailerSize = TrailerMark.size() + 2 * HexLength + DigestLength + 1;

QByteArray Digest(const QByteArray &old, const QByteArray &fresh)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(old);
    hash.addData(fresh);
    return hash.result().toHex();
}

QByteArray Hex(qint64 n) { return QByteArray::number(n, 16).rightJustified(HexLength, '0'); }

QByteArray Trailer(const QByteArray &old, const QByteArray &fresh)
{
    return TrailerMark + Hex(old.size()) + Hex(fresh.size()) + Digest(old, fresh) + '\n';
}

struct Record {
    bool present = false;  // a trailer of ours ends the file
    bool complete = false; // and the bytes it covers are whole: the file's start may have been overwritten
    qsizetype oldSize = 0;
    QByteArray old;
    QByteArray fresh;
    qsizetype start = 0; // where the old bytes begin
};

Record ParseRecord(const QByteArray &bytes)
{
    Record r;
    if (bytes.size() < TrailerSize)
        return r;
    const QByteArray trailer = bytes.right(TrailerSize);
    if (!trailer.startsWith(TrailerMark) || !trailer.endsWith('\n'))
        return r;
    bool oldOk = false;
    bool freshOk = false;
    const qint64 oldSize = trailer.mid(TrailerMark.size(), HexLength).toLongLong(&oldOk, 16);
    const qint64 freshSize = trailer.mid(TrailerMark.size() + HexLength, HexLength).toLongLong(&freshOk, 16);
    const qint64 body = bytes.size() - TrailerSize;
    // The trailer is written first, at its place: the file's size is exact.
    if (!oldOk || !freshOk || oldSize < 0 || freshSize < 0 || oldSize > body || freshSize > body
        || std::max(oldSize, freshSize) + oldSize + freshSize != body)
        return r;
    r.present = true;
    r.oldSize = qsizetype(oldSize);
    r.start = qsizetype(std::max(oldSize, freshSize));
    r.old = bytes.mid(r.start, r.oldSize);
    r.fresh = bytes.mid(r.start + r.oldSize, qsizetype(freshSize));
    r.complete = Digest(r.old, r.fresh) == trailer.mid(TrailerMark.size() + 2 * HexLength, DigestLength);
    return r;
}

// The file's start holds, byte by byte, what the write or its undo may have
// left there: the old byte, the new one, or nothing yet past the old end.
bool StartIsOurs(const QByteArray &bytes, const Record &r)
{
    for (qsizetype i = 0; i < r.start; ++i) {
        const char c = bytes[i];
        const bool old = i < r.old.size() && c == r.old[i];
        const bool fresh = i < r.fresh.size() && c == r.fresh[i];
        const bool hole = i >= r.old.size() && c == '\0';
        if (!old && !fresh && !hole)
            return false;
    }
    return true;
}

// The whole file from its start; the system's reason when it cannot be read.
FileOutcome ReadWhole(QFile &file, QByteArray *bytes)
{
    bytes->clear();
    if (!file.seek(0))
        return SystemFailed(LastSystemError(), FileAccess::Read);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return SystemFailed(LastSystemError(), FileAccess::Read);
        if (n == 0)
            return {};
        bytes->append(chunk.constData(), n);
    }
}

// Each step's failure in the system's words; ok when it went through.
FileOutcome WriteAt(QFile &file, qint64 at, const QByteArray &data)
{
    if (!file.seek(at))
        return SystemFailed(LastSystemError());
    return WriteAllBytes(file, data.constData(), data.size());
}

FileOutcome Sync(QFile &file) { return SyncToDisk(file); }

FileOutcome CutTo(QFile &file, qint64 size)
{
    if (!file.resize(size))
        return SystemFailed(LastSystemError());
    return Sync(file);
}

// Writes data over the file's start, syncs, cuts the file to data's length
// (which drops a record past it) and syncs again. *cut tells that the cut
// went through, whatever failed after it.
FileOutcome WriteStart(QFile &file, const QByteArray &data, bool *cut = nullptr)
{
    FileOutcome r = WriteAt(file, 0, data);
    if (r.ok)
        r = Sync(file);
    if (!r.ok)
        return r;
    if (!file.resize(data.size()))
        return SystemFailed(LastSystemError());
    if (cut)
        *cut = true;
    return Sync(file);
}

// Undoes the unfinished write that bytes (the file's whole contents) show.
// failed with a reason when it cannot; *old gets the bytes put back.
RestoreOutcome Undo(QFile &file, const QByteArray &bytes, QByteArray *old)
{
    RestoreOutcome r;
    const Record record = ParseRecord(bytes);
    *old = bytes;
    if (!record.present)
        return r;
    if (!record.complete) {
        // Cut short while the record itself was written: the start is untouched.
        *old = bytes.left(record.oldSize);
        static_cast<FileOutcome &>(r) = CutTo(file, record.oldSize);
    } else if (!StartIsOurs(bytes, record)) {
        *old = record.old;
        static_cast<FileOutcome &>(r) =
            FileFailure(QStringLiteral("начало файла изменено после того, как запись в него была прервана: "
                                       "программа не стала возвращать прежнее содержимое поверх изменений"));
    } else {
        *old = record.old;
        static_cast<FileOutcome &>(r) = WriteStart(file, record.old);
    }
    r.restored = r.ok;
    return r;
}

QFile::OpenMode Overwriting() { return QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly; }

} // namespace

FileOutcome WriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(Overwriting()))
        return SystemFailed(LastSystemError());
    QByteArray now;
    if (const FileOutcome read = ReadWhole(file, &now); !read.ok)
        return read;
    // An earlier write's record is the only copy of its old bytes: it is
    // put back before anything else is written.
    QByteArray old;
    const RestoreOutcome earlier = Undo(file, now, &old);
    if (!earlier.ok)
        return Reworded(earlier, QStringLiteral("Прежняя запись в файл не была завершена, и его содержимое до неё "
                                                "вернуть не удалось: %1. Файл остался как был."));
    if (old == bytes) {
        FileOutcome r = Sync(file);
        r.unconfirmed = !r.ok;
        return r;
    }

    // The trailer first, at its place, so that a record cut short is known
    // by its size; then the bytes it covers.
    const qint64 start = std::max(old.size(), bytes.size());
    FileOutcome failure = WriteAt(file, start + old.size() + bytes.size(), Trailer(old, bytes));
    if (failure.ok)
        failure = WriteAt(file, start, old + bytes);
    if (failure.ok)
        failure = Sync(file);
    if (!failure.ok) {
        // The start is untouched; a record left by a failed cut is dropped later.
        CutTo(file, old.size());
        return Reworded(failure, QStringLiteral("%1. Файл остался прежним."));
    }

    bool recordGone = false;
    failure = WriteStart(file, bytes, &recordGone);
    if (failure.ok)
        return {};
    const FileOutcome undone = WriteStart(file, old);
    if (undone.ok)
        return Reworded(failure, QStringLiteral("%1. Файл остался прежним."));
    const QString lost = recordGone
                             ? QStringLiteral("%1. Прежнее содержимое файла вернуть не удалось: %2.")
                             : QStringLiteral("%1. Прежнее содержимое файла вернуть не удалось (%2): оно сохранено в "
                                              "конце файла и будет возвращено при следующем запуске программы.");
    return FileFailure(lost.arg(failure.errorString, undone.errorString), failure.systemError);
}

RestoreOutcome RestoreInterruptedWrite(const QString &path)
{
    // A pipe in the file's place would hold the start up: only a file is read.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    if (!ReadWhole(file, &bytes).ok || !ParseRecord(bytes).present)
        return {};
    file.close();
    RestoreOutcome r;
    if (!file.open(Overwriting())) {
        static_cast<FileOutcome &>(r) = SystemFailed(LastSystemError());
        return r;
    }
    QByteArray old;
    return Undo(file, bytes, &old);
}

QByteArray BytesBeforeUnfinishedWrite(const QByteArray &bytes)
{
    const Record r = ParseRecord(bytes);
    if (!r.present)
        return bytes;
    return r.complete ? r.old : bytes.left(r.oldSize);
}
