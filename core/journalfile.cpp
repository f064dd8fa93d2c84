#include "core/journalfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <filesystem>

#include "core/disksync.h"
#include "core/inplacewrite.h"
#include "core/syserror.h"

namespace {

// Hidden files older than this run are no other running program's.
const QDateTime RunStarted = QDateTime::currentDateTimeUtc();

// What stands at the journal's place. Unknown: the system could not tell
// (an I/O error, no right to look), and *error says why.
enum class Kind { None, File, Other, Unknown };

Kind KindOf(const QString &path, QString *error = nullptr)
{
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(path.toStdU16String()), ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return Kind::None;
    if (ec) {
        if (error)
            *error = PlainFileError(SystemErrorOf(ec), FileAccess::Read);
        return Kind::Unknown;
    }
    return status.type() == std::filesystem::file_type::regular ? Kind::File : Kind::Other;
}

// Something other than a file in the journal's place: a directory, a pipe
// (whose opening would wait for a writer for ever), a device.
bool NotAFile(const QString &path) { return KindOf(path) == Kind::Other; }

QString NotAFileText(const QString &path, const QString &what)
{
    return QStringLiteral("%1 — не обычный файл, а каталог или особый файл: журнал %2.")
        .arg(QuotedFileName(path), what);
}

JournalLoadResult LoadFailed(JournalTable &table, const FileOutcome &failure)
{
    JournalLoadResult r = ParseJournal({}, table);
    static_cast<FileOutcome &>(r) = failure;
    return r;
}

JournalLoadResult LoadFailed(JournalTable &table, const QString &reason) { return LoadFailed(table, FileFailure(reason)); }

// A file's failure in the system's plain words; another device's (a test's) in its own.
FileOutcome ReadFailed(const QIODevice &device)
{
    if (qobject_cast<const QFileDevice *>(&device))
        return SystemFailed(LastSystemError(), FileAccess::Read);
    return FileFailure(device.errorString());
}

JournalSaveResult SaveFailure(const QString &reason)
{
    JournalSaveResult r;
    static_cast<FileOutcome &>(r) = FileFailure(reason);
    return r;
}

JournalLoadResult TooLarge(JournalTable &table, const QString &path, qint64 size)
{
    constexpr qint64 MiB = 1024 * 1024;
    return LoadFailed(table, QStringLiteral("Файл журнала %1 слишком велик: %2 МБ, а журнал "
                                            "бывает не больше %3 МБ. Журнал начат пустым.")
                                 .arg(QuotedFileName(path))
                                 .arg((size + MiB - 1) / MiB)
                                 .arg(JournalFileLimit / MiB));
}

// What tells that a file changed: its size, and the times of its last write and change.
struct FileStamp {
    qint64 size = -1;
    std::filesystem::file_time_type written;
    QDateTime changed;
    bool operator==(const FileStamp &) const = default;
};

FileStamp StampOf(const QString &path)
{
    std::error_code ec;
    const std::filesystem::path name(path.toStdU16String());
    FileStamp s;
    s.written = std::filesystem::last_write_time(name, ec);
    s.size = ec ? -1 : qint64(std::filesystem::file_size(name, ec));
    s.changed = QFileInfo(path).metadataChangeTime();
    return s;
}

// Keeps a checked copy of the file under the first free backup name; the
// file itself stays where it is, whatever happens. Returns the backup's
// path, or empty with *error set.
QString KeepBackup(const QString &path, QString *error)
{
    for (int i = 0; i < 1000; ++i) {
        const QString name =
            i == 0 ? path + QStringLiteral(".bak") : path + QStringLiteral(".bak.") + QString::number(i);
        const QFileInfo target(name);
        if (target.exists() || target.isSymLink())
            continue;
        const FileOutcome copied = CopyAtomically(path, name);
        if (copied.ok)
            return name;
        *error = copied.errorString;
        return {};
    }
    *error = QStringLiteral("Слишком много резервных копий");
    return {};
}

JournalSaveResult SaveBytes(const QByteArray &bytes, const QString &path, const JournalWriterFactory &openWriter,
                            SaveMode mode)
{
    const QFileInfo info(path);
    const bool notAFile = NotAFile(path);
    if (bytes.isEmpty() && notAFile)
        return {};
    if (notAFile)
        return SaveFailure(NotAFileText(path, QStringLiteral("в него не записан")));
    // Emptied, a file locked on itself stays, as an empty file.
    FileOutcome saved = !bytes.isEmpty()                                ? SaveFile(path, bytes, mode, openWriter)
                        : mode == SaveMode::InPlace && info.exists() ? WriteInPlace(path, bytes)
                                                                      : RemoveDurably(path);
    // A folder closed to changes keeps the file, but the file may still be emptied.
    if (!saved.ok && bytes.isEmpty() && info.isFile() && info.isWritable()
        && KindOfSystemError(saved.systemError) == SystemFailure::AccessDenied)
        saved = WriteInPlace(path, bytes);
    JournalSaveResult r;
    static_cast<FileOutcome &>(r) = saved;
    return r;
}

// The bytes the file holds now, as far as they can be read.
QByteArray OnDisk(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return BytesBeforeUnfinishedWrite(file.read(JournalFileLimit));
}

} // namespace

FileOutcome SaveFile(const QString &path, const QByteArray &bytes, SaveMode mode, const SaveFileFactory &openFile)
{
    if (mode == SaveMode::InPlace)
        return WriteInPlace(path, bytes);
    bool inPlaceInstead = false;
    const FileOutcome r = SaveAtomically(path, bytes, openFile, &inPlaceInstead);
    // A folder closed to new files may still hold a file open to writing.
    return inPlaceInstead ? WriteInPlace(path, bytes) : r;
}

JournalLoadResult LoadJournal(const QString &path, JournalTable &table,
                              const JournalReaderFactory &openReader)
{
    QString unknown;
    switch (KindOf(path, &unknown)) {
    case Kind::None:
        return ParseJournal({}, table);
    case Kind::Other:
        return LoadFailed(table, NotAFileText(path, QStringLiteral("из него не прочитан")));
    case Kind::Unknown:
        return LoadFailed(table, QStringLiteral("Файл журнала %1 не удалось найти на диске: %2.")
                                     .arg(QuotedFileName(path), unknown));
    case Kind::File:
        break;
    }
    const QFileInfo info(path);
    if (info.size() > JournalFileLimit)
        return TooLarge(table, path, info.size());

    // Another program's in-place write may change the file while it is
    // read: the bytes count only when the file stayed as it was meanwhile.
    constexpr int ReadAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        const FileStamp before = StampOf(path);
        std::unique_ptr<QIODevice> device = openReader ? openReader(path) : std::make_unique<QFile>(path);
        if (!device->open(QIODevice::ReadOnly))
            return LoadFailed(table, ReadFailed(*device));

        // Read straight into the bytes: a file's size is known, and one
        // more byte's room tells that it grew meanwhile.
        QByteArray bytes;
        const qsizetype expected =
            device->isSequential() ? 0 : qsizetype(std::min(device->size(), JournalFileLimit));
        qsizetype filled = 0;
        qint64 n = 0;
        for (;;) {
            if (filled > JournalFileLimit) // it grew since the look at its size
                return TooLarge(table, path, filled);
            if (bytes.size() - filled < 64 * 1024)
                bytes.resize(std::max(filled + 64 * 1024, expected + 1));
            n = device->read(bytes.data() + filled, bytes.size() - filled);
            if (n <= 0)
                break;
            filled += qsizetype(n);
        }
        bytes.truncate(filled);
        const bool changed = !openReader && StampOf(path) != before;
        if (changed && attempt < ReadAttempts)
            continue;
        if (changed)
            return LoadFailed(table, QStringLiteral("Файл журнала %1 всё время менялся, пока его читали: его "
                                                    "записывает другая программа. Журнал начат пустым.")
                                         .arg(QuotedFileName(path)));
        if (n < 0) {
            const FileOutcome error = ReadFailed(*device);
            // The complete lines before the error still count; a cut line does not.
            bytes = BytesBeforeUnfinishedWrite(bytes);
            bytes.truncate(bytes.lastIndexOf('\n') + 1);
            JournalLoadResult r = ParseJournal(bytes, table);
            static_cast<FileOutcome &>(r) = error;
            return r;
        }
        // A reader during another program's in-place write sees the journal before it.
        return ParseJournal(BytesBeforeUnfinishedWrite(bytes), table);
    }
}

JournalSaveResult SaveJournal(const JournalTable &table, const QString &path,
                              const JournalWriterFactory &openWriter, SaveMode mode)
{
    return SaveBytes(SerializeJournal(table), path, openWriter, mode);
}

QString RealJournalPath(const QString &path)
{
    QString real = QFileInfo(path).absoluteFilePath();
    // A loop of links ends somewhere: the save then fails on it with the system's reason.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(real);
        if (!info.isSymLink())
            break;
        real = info.symLinkTarget();
    }
    return QDir::cleanPath(real);
}

JournalFile::JournalFile(QString path) : m_path(std::move(path)) {}

JournalFile::~JournalFile() = default;

const QString &JournalFile::realPath()
{
    if (m_realPath.isEmpty())
        m_realPath = RealJournalPath(m_path);
    return m_realPath;
}

bool JournalFile::lock(JournalLock::Wait wait)
{
    m_lockTried = true;
    m_lock.take(realPath(), wait);
    m_readOnly = m_lock.readOnly();
    m_readOnlyReason = m_lock.problem();
    return !m_readOnly;
}

void JournalFile::tidyUp()
{
    m_startNotice.clear();
    const RestoreOutcome restored = RestoreInterruptedWrite(realPath());
    if (restored.restored)
        m_startNotice = QStringLiteral("Работа программы с журналом %1 была прервана во время записи: последнее "
                                       "изменение журнала перед этим не было записано. Журнал возвращён в "
                                       "состояние до этого изменения.")
                            .arg(QuotedFileName(m_path));
    if (!restored.ok) {
        // Written over, the file would lose what its record still holds.
        m_readOnly = true;
        m_startNotice = QStringLiteral("Работа программы с журналом %1 была прервана во время записи, и "
                                       "прежнее содержимое файла не удалось вернуть: %2. Оно хранится в конце "
                                       "файла %3, и программа показывает журнал таким, каким он был до той "
                                       "записи. Пока это так, журнал здесь можно только просматривать.")
                            .arg(QuotedFileName(m_path), restored.errorString, QuotedFilePath(realPath()));
        m_readOnlyReason = m_startNotice;
    }
    // A save's new file, or a lock file being made, left by a program that
    // was killed: hidden names of this program's that nobody uses now.
    const QFileInfo journal(realPath());
    QDir folder(journal.absolutePath());
    const auto leftovers = folder.entryInfoList(HiddenNamePatterns(journal.absoluteFilePath()),
                                                QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &left : leftovers)
        if (left.lastModified() < RunStarted && !FileLockHeld(left.absoluteFilePath()))
            QFile::remove(left.absoluteFilePath());
}

QString JournalFile::stillOurs()
{
    const QString &path = realPath();
    if (m_lock.held() && !m_lock.stillHeld()) {
        const QString what =
            m_lock.state() == JournalLock::State::Held
                ? QStringLiteral("Файл блокировки %1 удалён или заменён другим файлом, пока программа "
                                 "работала с журналом %2.")
                      .arg(QuotedFilePath(path + QStringLiteral(".lock")), QuotedFileName(m_path))
                : QStringLiteral("Файл журнала %1 удалён или заменён другим файлом, пока программа работала с ним.")
                      .arg(QuotedFilePath(path));
        if (!lock()) {
            m_readOnlyReason = what + u' ' + m_readOnlyReason;
            return m_readOnlyReason;
        }
    }
    // A journal removed since, or something other than a file in its place,
    // has nothing to write over: the save makes it again, or says why not.
    const FileIdentity now = IdentityOf(path);
    if (now.exists() && m_seen.known && !now.unchanged(m_seen) && !NotAFile(path)) {
        m_changedOnDisk = true;
        return QStringLiteral("Файл журнала %1 изменила другая программа после того, как эта его прочитала. "
                              "Чтобы не затереть эти изменения, журнал не записан. Загрузите журнал из файла "
                              "снова, чтобы увидеть, что в нём теперь.")
            .arg(QuotedFileName(m_path));
    }
    return {};
}

JournalLoadResult JournalFile::load(JournalTable &table)
{
    if (m_lock.held() || !m_lockTried)
        tidyUp();
    m_seen = IdentityOf(realPath());
    m_changedOnDisk = false;
    m_dirty = false;
    JournalLoadResult r = LoadJournal(realPath(), table, m_openReader);
    m_loadFailed = !r.ok;
    m_backupPending = !r.ok || r.linesNotTaken > 0;
    m_written = SerializeJournal(table);
    return r;
}

bool JournalFile::unwritten(const JournalTable &table) const
{
    return m_dirty || SerializeJournal(table) != m_written;
}

int JournalFile::unwrittenEntries(const JournalTable &table) const
{
    // A value never holds a line feed: the lines are cut on it.
    QHash<QByteArray, int> inFile;
    const QString real = m_realPath.isEmpty() ? RealJournalPath(m_path) : m_realPath;
    for (const QByteArray &line : OnDisk(real).split('\n'))
        ++inFile[line];
    int missing = 0;
    for (const QByteArray &line : SerializeJournal(table).split('\n')) {
        if (line.isEmpty())
            continue;
        auto it = inFile.find(line);
        if (it == inFile.end() || it.value() == 0)
            ++missing;
        else
            --it.value();
    }
    return missing;
}

JournalSaveResult JournalFile::save(const JournalTable &table)
{
    if (m_readOnly)
        return SaveFailure(m_readOnlyReason);
    const QString &path = realPath();
    // Nothing could be locked at the start (no room or no right for a lock
    // file, no journal yet): now, before anything is written, or nothing is.
    if (m_lockTried && m_lock.state() == JournalLock::State::Free) {
        if (!lock())
            return SaveFailure(m_readOnlyReason);
        // Still nothing to lock: no lock file can be made, and the journal is
        // missing or may not be written. Nor can the save then make or write
        // it; it is tried all the same, to give the system's own reason.
        // Another program may have written it while this one held nothing.
        if (m_lock.held() && OnDisk(path) != m_written) {
            m_lock.release();
            m_readOnly = true;
            m_readOnlyReason = QStringLiteral("Журнал %1 записала другая программа, пока эта не могла его "
                                              "заблокировать. Чтобы не затереть её записи, здесь журнал можно "
                                              "только просматривать: запустите программу снова.")
                                   .arg(QuotedFileName(m_path));
            return SaveFailure(m_readOnlyReason);
        }
    } else if (m_lockTried) {
        if (const QString why = stillOurs(); !why.isEmpty())
            return SaveFailure(why);
    }
    QString backupPath;
    QString backupMessage;
    const QFileInfo info(path);
    // What is not a file is never replaced: the save below fails and leaves it.
    if (m_backupPending && (info.exists() || info.isSymLink()) && !NotAFile(path)) {
        QString error;
        backupPath = KeepBackup(path, &error);
        if (backupPath.isEmpty())
            return SaveFailure(QStringLiteral("Не удалось сохранить копию файла журнала %1: %2. "
                                              "Журнал не записан, чтобы файл остался как был.")
                                   .arg(QuotedFileName(m_path), error));
        m_backupPending = false;
        backupMessage = m_loadFailed
                            ? QStringLiteral("Файл журнала %1 не удалось прочитать при запуске программы. "
                                             "Чтобы его содержимое не пропало, он сохранён под именем %2.")
                            : QStringLiteral("Не все строки файла журнала %1 поместились в журнал. "
                                             "Прежний файл сохранён под именем %2.");
        backupMessage = backupMessage.arg(QuotedFileName(m_path), QuotedFileName(backupPath));
    }

    const QByteArray bytes = SerializeJournal(table);
    // A lock on the journal itself stays only on the same file: it is written in place.
    const SaveMode mode =
        m_lock.state() == JournalLock::State::JournalOnly ? SaveMode::InPlace : SaveMode::Replace;
    JournalSaveResult r = SaveBytes(bytes, path, m_openWriter, mode);
    m_seen = IdentityOf(path);
    m_dirty = !r.ok;
    if (r.ok)
        m_written = bytes;
    r.backupPath = backupPath;
    r.backupMessage = backupMessage;
    return r;
}

QString JournalLoadWarning(const JournalLoadResult &result, const QString &path)
{
    if (result.linesNotTaken == 0)
        return {};
    QString text =
        QStringLiteral("Не все строки файла журнала %1 приняты в журнал (первая из них — строка %2).")
            .arg(QuotedFileName(path))
            .arg(result.firstLineNotTaken);
    if (result.linesPastCapacity > 0)
        text += QStringLiteral("\nСтрок сверх %1 записей: %2.")
                    .arg(JournalCapacity)
                    .arg(result.linesPastCapacity);
    if (result.linesTooManyFields > 0)
        text += QStringLiteral("\nСтрок с лишними полями (лишние поля отброшены): %1.")
                    .arg(result.linesTooManyFields);
    text += QStringLiteral("\nПрежний файл будет сохранён под другим именем, когда журнал будет записан.");
    return text;
}
