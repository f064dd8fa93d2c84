/*
 * Turns a system error number into Russian wording and packs failures into FileOutcome.
 * SystemFailed gets its words from PlainFileError and, like Reworded, builds its result through
 * FileFailure, so the number travels on beside the text. WantsRoom later classifies by that
 * number, not by the words. The other functions only prepare sizes, file names and a fixed phrase
 * for messages.
 */
#include "core/fileerror.h"

#include <QDir>
#include <QFileInfo>

#include "core/syserror.h"

namespace {

struct Reason {
    SystemFailure kind;
    const char16_t *write;
    const char16_t *read; // nullptr: the same as for writing
};

// The first row of a kind wins; a kind without a row falls back to the system's text alone.
constexpr Reason Reasons[] = {
    {SystemFailure::DiskFull, u"Нет места на диске", nullptr},
    {SystemFailure::QuotaExceeded, u"Исчерпана дисковая квота", nullptr},
    {SystemFailure::AccessDenied, u"Нет прав на запись", u"Нет прав на чтение"},
    {SystemFailure::InUse, u"Файл занят другой программой", nullptr},
    {SystemFailure::ReadOnlyDisk, u"Диск доступен только для чтения", nullptr},
    {SystemFailure::NotFound, u"Папка или файл не найдены (возможно, удалены)", nullptr},
    {SystemFailure::NotAFolder, u"Путь к файлу проходит через то, что не является папкой", nullptr},
    {SystemFailure::IsAFolder, u"На месте файла — папка", nullptr},
    {SystemFailure::DeviceError, u"Ошибка ввода-вывода: диск неисправен или отключён", nullptr},
    {SystemFailure::TooLarge, u"Файл слишком велик для этого диска", nullptr},
    {SystemFailure::NameTooLong, u"Слишком длинное имя файла", nullptr},
    {SystemFailure::TooManyOpen, u"Открыто слишком много файлов", nullptr},
};

} // namespace

QString PlainFileError(int systemError, FileAccess access)
{
    if (systemError == 0)
        return {};
    const QString own = qt_error_string(systemError);
    const SystemFailure kind = KindOfSystemError(systemError);
    for (const Reason &r : Reasons) {
        if (r.kind != kind)
            continue;
        // AccessDenied read gives «Нет прав на чтение»; DiskFull has no read text, so its write
        // text serves both.
        const char16_t *words = access == FileAccess::Read && r.read ? r.read : r.write;
        // Both arguments go into one arg() call, so a percent sign in the system's text is not
        // taken for a placeholder.
        return QStringLiteral("%1 (%2)").arg(QString::fromUtf16(words), own);
    }
    return own;
}

FileOutcome FileFailure(const QString &reason, int systemError)
{
    FileOutcome r;
    r.ok = false;
    r.errorString = reason.isEmpty() ? QStringLiteral("Неизвестная ошибка записи") : reason;
    r.systemError = systemError;
    return r;
}

FileOutcome SystemFailed(int systemError, FileAccess access)
{
    return FileFailure(PlainFileError(systemError, access), systemError);
}

FileOutcome Reworded(const FileOutcome &failure, const QString &format)
{
    // Builds a fresh failure: ok is false and unconfirmed reset whatever came in, while the kept
    // number lets WantsRoom answer as before.
    return FileFailure(format.arg(failure.errorString), failure.systemError);
}

bool WantsRoom(const FileOutcome &failure)
{
    if (failure.ok || failure.systemError == 0)
        return false;
    const SystemFailure kind = KindOfSystemError(failure.systemError);
    return kind == SystemFailure::DiskFull || kind == SystemFailure::QuotaExceeded || kind == SystemFailure::TooLarge;
}

QString SizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    if (bytes < KiB)
        return QStringLiteral("%1 байт").arg(bytes);
    // Rounded up as well: 1025 bytes give 2 КБ.
    if (bytes < MiB)
        return QStringLiteral("%1 КБ").arg((bytes + KiB - 1) / KiB);
    // One digit after the comma, rounded up: never less than is needed.
    const qint64 tenths = (bytes * 10 + MiB - 1) / MiB;
    // 3500000 bytes make 34 tenths, «3,4 МБ»; exactly 2 MiB makes 20, shown without the comma as
    // «2 МБ».
    return tenths % 10 == 0 ? QStringLiteral("%1 МБ").arg(tenths / 10)
                            : QStringLiteral("%1,%2 МБ").arg(tenths / 10).arg(tenths % 10);
}

QString NothingWrittenText()
{
    return QStringLiteral("Диск не принял данные: система не записала ни байта и не назвала причину");
}

QString QuotedFileName(const QString &path) { return QStringLiteral("«%1»").arg(QFileInfo(path).fileName()); }

QString QuotedFilePath(const QString &path)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}
