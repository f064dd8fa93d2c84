#include "core/inplacewrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "core/durablefile.h"
#include "core/fileerror.h"
#include "core/syserror.h"

namespace {

// A page of the disk: the head starts a page of its own, so that a write
// torn at a page's edge keeps it whole or drops it.
constexpr qint64 Page = 4096;
// The mark begins with a NUL byte, which no journal holds.
const QByteArray Mark = QByteArrayLiteral("\0pd4sb-inplace\0");
constexpr qsizetype HexLength = 16;
constexpr qsizetype DigestLength = 64;
const qsizetype HeadSize = Mark.size() + 2 * HexLength + 2 * DigestLength + 1;

QByteArray Digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray Hex(qint64 n) { return QByteArray::number(n, 16).rightJustified(HexLength, '0'); }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

qint64 RecordAt(qint64 oldSize, qint64 newSize) { return (std::max(oldSize, newSize) + Page - 1) / Page * Page; }

// The head and the tail of a record: the same line.
QByteArray Head(const QByteArray &old, const QByteArray &fresh)
{
    return Mark + Hex(old.size()) + Hex(fresh.size()) + Digest(old) + Digest(fresh) + '\n';
}

struct HeadFields {
    qint64 oldSize = 0;
    qint64 newSize = 0;
    QByteArrayView oldDigest;
    QByteArrayView newDigest;
    qint64 at() const { return RecordAt(oldSize, newSize); }
    qint64 end() const { return at() + 2 * HeadSize + oldSize + newSize; }
};

// What the bytes of a head may be, byte by byte: the mark, then hex digits, then a line feed.
bool FitsHead(QByteArrayView v)
{
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char c = v[i];
        const bool fits = i < Mark.size() ? c == Mark[i] : i < HeadSize - 1 ? IsHex(c) : c == '\n';
        if (!fits)
            return false;
    }
    return true;
}

bool ParseHead(QByteArrayView v, HeadFields *h)
{
    if (v.size() != HeadSize || !FitsHead(v))
        return false;
    bool oldOk = false;
    bool newOk = false;
    h->oldSize = v.sliced(Mark.size(), HexLength).toLongLong(&oldOk, 16);
    h->newSize = v.sliced(Mark.size() + HexLength, HexLength).toLongLong(&newOk, 16);
    h->oldDigest = v.sliced(Mark.size() + 2 * HexLength, DigestLength);
    h->newDigest = v.sliced(Mark.size() + 2 * HexLength + DigestLength, DigestLength);
    constexpr qint64 Limit = qint64(1) << 40; // far past any journal, so that no sum overflows
    return oldOk && newOk && h->oldSize < Limit && h->newSize < Limit;
}

bool AllNul(QByteArrayView v) { return std::all_of(v.begin(), v.end(), [](char c) { return c == '\0'; }); }

// Where the run of NUL bytes that ends at end begins.
qsizetype NulRunBefore(const QByteArray &bytes, qsizetype end)
{
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    return end;
}

enum class Found {
    Nothing,  // no NUL byte: the file is a journal as it is
    Complete, // a whole record: the start may have been overwritten
    Partial,  // a record cut short: the start is untouched, and the old journal ends at keep
    Foreign,  // NUL bytes that no write of ours left: a journal that holds them
};

struct Record {
    Found found = Found::Nothing;
    qsizetype keep = 0;  // Partial: the old journal's length
    qsizetype at = 0;    // Complete: where the head begins
    QByteArrayView old;   // Complete
    QByteArrayView fresh; // Complete
    QByteArrayView tail;  // Complete
};

// The record a file's bytes end in, if any. A whole record is looked for
// only where the file's end can hold one; a partial one only on a page's
// start past the first NUL byte, and it counts only when its head's
// checksum of the old bytes holds, or when nothing of its head past the
// mark is there to tell.
Record FindRecord(const QByteArray &bytes)
{
    Record r;
    const qsizetype firstNul = bytes.indexOf('\0');
    if (firstNul < 0)
        return r;
    const qsizetype size = bytes.size();
    const QByteArrayView all(bytes);
    HeadFields h;
    if (size >= 2 * HeadSize && ParseHead(all.last(HeadSize), &h) && h.end() == size) {
        r.at = qsizetype(h.at());
        r.old = all.sliced(r.at + HeadSize, qsizetype(h.oldSize));
        r.fresh = all.sliced(r.at + HeadSize + qsizetype(h.oldSize), qsizetype(h.newSize));
        r.tail = all.last(HeadSize);
        if (Digest(r.old) == h.oldDigest && Digest(r.fresh) == h.newDigest) {
            r.found = Found::Complete;
            return r;
        }
    }
    for (qsizetype at = (firstNul + Page - 1) / Page * Page; at < size; at += Page) {
        const QByteArrayView head = all.sliced(at, std::min(HeadSize, size - at));
        if (head.size() < HeadSize) {
            // The head's write cut short: the bytes before its NUL run are the old journal.
            if (head.size() > 1 && FitsHead(head)) {
                r.found = Found::Partial;
                r.keep = NulRunBefore(bytes, at);
                return r;
            }
            break;
        }
        if (ParseHead(head, &h) && h.at() == at && h.end() >= size && AllNul(all.sliced(h.oldSize, at - h.oldSize))
            && Digest(all.first(qsizetype(h.oldSize))) == h.oldDigest) {
            r.found = Found::Partial;
            r.keep = qsizetype(h.oldSize);
            return r;
        }
    }
    // The head itself lost: the file was only made longer.
    if (bytes.endsWith('\0')) {
        r.found = Found::Partial;
        r.keep = NulRunBefore(bytes, size);
        return r;
    }
    r.found = Found::Foreign;
    return r;
}

// The file's start holds, byte by byte, what the write or its undo may have
// left there: the old byte, the new one, or nothing yet past the old end;
// and the head is as the tail says.
bool StartIsOurs(const QByteArray &bytes, const Record &r)
{
    for (qsizetype i = 0; i < r.at; ++i) {
        const char c = bytes[i];
        const bool old = i < r.old.size() && c == r.old[i];
        const bool fresh = i < r.fresh.size() && c == r.fresh[i];
        const bool hole = i >= r.old.size() && c == '\0';
        if (!old && !fresh && !hole)
            return false;
    }
    return QByteArrayView(bytes).sliced(r.at, HeadSize) == r.tail;
}

QByteArray WithoutNul(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\0'; });
    return bytes;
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
FileOutcome WriteAt(QFile &file, qint64 at, QByteArrayView data)
{
    if (!file.seek(at))
        return SystemFailed(LastSystemError());
    return WriteAllBytes(file, data.data(), data.size());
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
    const Record record = FindRecord(bytes);
    *old = bytes;
    switch (record.found) {
    case Found::Nothing:
    case Found::Foreign:
        return r;
    case Found::Partial:
        // Cut short while the record itself was written: the start is untouched.
        *old = bytes.left(record.keep);
        static_cast<FileOutcome &>(r) = CutTo(file, record.keep);
        break;
    case Found::Complete:
        *old = record.old.toByteArray();
        if (!StartIsOurs(bytes, record)) {
            static_cast<FileOutcome &>(r) =
                FileFailure(QStringLiteral("начало файла изменено после того, как запись в него была прервана: "
                                           "программа не стала возвращать прежнее содержимое поверх изменений"));
            return r;
        }
        static_cast<FileOutcome &>(r) = WriteStart(file, *old);
        break;
    }
    r.restored = r.ok;
    return r;
}

// A failure for want of room says how much the write needs.
FileOutcome WithRoom(const FileOutcome &failure, qint64 fileSize, qint64 grownTo)
{
    if (!WantsRoom(failure))
        return failure;
    return FileFailure(failure.errorString
                           + QStringLiteral(". На время записи файл вырастает с %1 до %2: нужно ещё %3 свободного "
                                            "места, и файлы такого размера должны быть разрешены")
                                 .arg(SizeText(fileSize), SizeText(grownTo), SizeText(grownTo - fileSize)),
                       failure.systemError);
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

    // The head first, synced, so that whatever of the record a power cut
    // keeps is known by it; then the bytes and the tail, synced.
    const qint64 at = RecordAt(old.size(), bytes.size());
    const QByteArray head = Head(old, bytes);
    FileOutcome failure = WriteAt(file, at, head);
    if (failure.ok)
        failure = Sync(file);
    if (failure.ok)
        failure = WriteAt(file, at + head.size(), old);
    if (failure.ok)
        failure = WriteAt(file, at + head.size() + old.size(), bytes);
    if (failure.ok)
        failure = WriteAt(file, at + head.size() + old.size() + bytes.size(), head);
    if (failure.ok)
        failure = Sync(file);
    if (!failure.ok) {
        // The start is untouched; a record left by a failed cut is dropped later.
        CutTo(file, old.size());
        const FileOutcome told = WithRoom(failure, old.size(), at + 2 * head.size() + old.size() + bytes.size());
        return Reworded(told, QStringLiteral("%1. Файл остался прежним."));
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
    if (!ReadWhole(file, &bytes).ok)
        return {};
    const Found found = FindRecord(bytes).found;
    if (found == Found::Nothing || found == Found::Foreign)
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
    const Record r = FindRecord(bytes);
    switch (r.found) {
    case Found::Nothing:
        return bytes;
    case Found::Complete:
        return WithoutNul(r.old.toByteArray());
    case Found::Partial:
        return WithoutNul(bytes.left(r.keep));
    case Found::Foreign:
        break;
    }
    return WithoutNul(bytes);
}
