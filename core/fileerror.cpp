#include "core/fileerror.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

struct Reason {
    int code;
    const char16_t *write;
    const char16_t *read; // nullptr: the same as for writing
};

// Qt words the system's errors through qt_error_string(), so comparing
// against it finds the code whatever the system's language.
constexpr Reason Reasons[] = {
    {ENOSPC, u"Нет места на диске", nullptr},
#ifdef EDQUOT
    {EDQUOT, u"Исчерпана дисковая квота", nullptr},
#endif
    {EACCES, u"Нет прав на запись", u"Нет прав на чтение"},
    {EPERM, u"Нет прав на запись", u"Нет прав на чтение"},
    {EROFS, u"Диск доступен только для чтения", nullptr},
    {ENOENT, u"Папка или файл не найдены (возможно, удалены)", nullptr},
    {ENOTDIR, u"Путь к файлу проходит через то, что не является папкой", nullptr},
    {EISDIR, u"На месте файла — папка", nullptr},
    {EIO, u"Ошибка ввода-вывода: диск неисправен или отключён", nullptr},
    {EFBIG, u"Файл слишком велик для этого диска", nullptr},
    {ENAMETOOLONG, u"Слишком длинное имя файла", nullptr},
    {EMFILE, u"Открыто слишком много файлов", nullptr},
    {ENFILE, u"Открыто слишком много файлов", nullptr},
};

} // namespace

QString PlainFileError(const QString &systemText, FileAccess access)
{
    if (systemText.isEmpty())
        return systemText;
    // QSaveFile's own words for a file it may not replace.
    if (systemText.contains(QLatin1String("is not writable")))
        return QStringLiteral("Нет прав на запись в файл (%1)").arg(systemText);
    for (const Reason &r : Reasons) {
        if (!systemText.contains(qt_error_string(r.code), Qt::CaseInsensitive))
            continue;
        const char16_t *words = access == FileAccess::Read && r.read ? r.read : r.write;
        return QStringLiteral("%1 (%2)").arg(QString::fromUtf16(words), systemText);
    }
    return systemText;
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
