#include "core/journalfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>

#include "core/atomicsave.h"

namespace {

constexpr char CodePage[] = "windows-1251";
constexpr char16_t BrokenBar = 0x00A6; // "¦", byte A6 in the code page

bool IsLineBreak(char16_t c)
{
    switch (c) {
    case u'\n':
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case u'\r':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// The code page both ways, as tables that QStringDecoder fills once from the
// 256 bytes: a journal of 1000 entries then loads and saves in one pass over
// its bytes. A character the code page lacks is written as "?" (ICU would
// write 0x1A, the same byte as a real U+001A).
struct CodePageTables {
    std::array<char16_t, 256> toUnicode{};
    std::array<unsigned char, 0x10000> fromUnicode{};
};

const CodePageTables &Tables()
{
    static const CodePageTables tables = [] {
        CodePageTables t;
        QByteArray every(256, '\0');
        for (int b = 0; b < 256; ++b)
            every[b] = char(b);
        const QString decoded = QStringDecoder(CodePage).decode(every);
        Q_ASSERT(decoded.size() == 256);
        t.fromUnicode.fill('?');
        for (int b = 0; b < 256 && b < decoded.size(); ++b) {
            const char16_t c = decoded.at(b).unicode();
            t.toUnicode[size_t(b)] = c;
            if (c != QChar::ReplacementCharacter)
                t.fromUnicode[c] = static_cast<unsigned char>(b);
        }
        return t;
    }();
    return tables;
}

QString DecodeCodePage(QByteArrayView bytes)
{
    const auto &table = Tables().toUnicode;
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char b : bytes)
        *out++ = table[static_cast<unsigned char>(b)];
    return text;
}

// Writes a value at out as the journal keeps it, encoded in the same pass;
// out has room for value.size() bytes. Only "|" and a line feed (with a CR
// before it) are changed: nothing else can split a field or a line, and
// everything else a loaded value holds goes back as it came.
// Returns the end.
char *EncodeValue(QStringView value, char *out)
{
    static const std::array<unsigned char, 0x10000> bytes = [] {
        std::array<unsigned char, 0x10000> t = Tables().fromUnicode;
        t[u'|'] = Tables().fromUnicode[BrokenBar];
        t[u'\n'] = ' ';
        return t;
    }();
    const char16_t *c = value.utf16();
    const char16_t *const end = c + value.size();
    while (c != end) {
        const char16_t u = *c++;
        if (u == u'\r' && c != end && *c == u'\n') { // one break, one space
            *out++ = ' ';
            ++c;
            continue;
        }
        *out++ = char(bytes[u]);
        if (c != end && QChar::isHighSurrogate(u) && QChar::isLowSurrogate(*c)) // one "?"
            ++c;
    }
    return out;
}

bool HoldsOnlySeparators(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == '|'; });
}

void NoteNotTaken(JournalLoadResult &r, int lineNo)
{
    ++r.linesNotTaken;
    if (r.firstLineNotTaken == 0)
        r.firstLineNotTaken = lineNo;
}

// Something other than a file in the journal's place: a directory, a pipe
// (whose opening would wait for a writer for ever), a device.
bool NotAFile(const QFileInfo &info) { return info.exists() && !info.isFile(); }

QString NotAFileText(const QString &path, const QString &what)
{
    return QStringLiteral("%1 — не обычный файл, а каталог или особый файл: журнал %2.")
        .arg(QuotedFileName(path), what);
}

JournalLoadResult LoadFailed(JournalTable &table, const QString &error)
{
    JournalLoadResult r = ParseJournal({}, table);
    r.failed = true;
    r.errorString = error;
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
        const SaveOutcome copied = CopyAtomically(path, name);
        if (copied.ok)
            return name;
        *error = copied.errorString;
        return {};
    }
    *error = QStringLiteral("Слишком много резервных копий");
    return {};
}

JournalSaveResult SaveBytes(const QByteArray &bytes, const QString &path,
                            const JournalWriterFactory &openWriter)
{
    JournalSaveResult r;
    const bool notAFile = NotAFile(QFileInfo(path));
    if (bytes.isEmpty()) {
        if (!notAFile)
            QFile::remove(path); // a file left behind is only loaded again
        r.ok = true;
        return r;
    }
    if (notAFile) {
        r.errorString = NotAFileText(path, QStringLiteral("в него не записан"));
        return r;
    }
    const SaveOutcome saved = SaveAtomically(path, bytes, openWriter);
    r.ok = saved.ok;
    r.errorString = saved.errorString;
    return r;
}

QtMessageHandler PreviousHandler = nullptr;

void DropLostLockNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Could not remove our own lock file")))
        return;
    PreviousHandler(type, context, message);
}

// A lock for a journal whose folder takes no lock file: in the temporary
// folder, named after the journal's full path, so that every program on
// this journal finds the same one.
QString LockPathOutside(const QString &path)
{
    const QByteArray where = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(where, QCryptographicHash::Sha1).toHex().left(16);
    return QDir::temp().filePath(QStringLiteral("vrelok-%1.lock").arg(QString::fromLatin1(hash)));
}

} // namespace

QString QuotedFileName(const QString &path) { return QStringLiteral("«%1»").arg(QFileInfo(path).fileName()); }

QString SanitizeValue(const QString &value)
{
    const bool clean = std::none_of(value.begin(), value.end(),
                                    [](QChar c) { return c == u'|' || IsLineBreak(c.unicode()); });
    if (clean)
        return value;

    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'|') {
            out += QChar(BrokenBar);
        } else if (IsLineBreak(c.unicode())) {
            out += u' ';
            if (c == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

JournalLoadResult ParseJournal(const QByteArray &bytes, JournalTable &table)
{
    MarkAllFree(table);
    JournalLoadResult r;
    // "|", CR and LF are single ASCII bytes in the code page: the lines and
    // fields are cut on the bytes and each field decoded on its own.
    const QByteArrayView text(bytes);
    const QByteArray freeMarker = FreeMarker.toLatin1();
    // The fields of the entry taken before this one, as bytes.
    std::array<QByteArrayView, JournalEntryStrings> previous;
    std::array<QByteArrayView, JournalEntryStrings> current;

    int slot = 0;
    int lineNo = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype lf = text.indexOf('\n', pos);
        qsizetype stop = lf < 0 ? text.size() : lf;
        // A CR before LF belongs to the line end; so does a CR cut off at the
        // very end of the file.
        if (stop > pos && text.at(stop - 1) == '\r')
            --stop;
        const QByteArrayView line = text.sliced(pos, stop - pos);
        pos = lf < 0 ? text.size() : lf + 1;
        ++lineNo;

        if (HoldsOnlySeparators(line))
            continue;
        const qsizetype firstBar = line.indexOf('|');
        if (line.first(firstBar < 0 ? line.size() : firstBar) == freeMarker)
            continue;
        if (line.size() > JournalEntryStrings && HoldsOnlySeparators(line.first(JournalEntryStrings))) {
            // 19 separators first: the 19 kept fields are empty. Written back,
            // that is a line of separators only, which the next load skips, so
            // no slot either.
            ++r.linesTooManyFields;
            NoteNotTaken(r, lineNo);
            continue;
        }
        if (slot == JournalCapacity) {
            ++r.linesPastCapacity;
            NoteNotTaken(r, lineNo);
            continue;
        }
        auto &entry = table[size_t(slot++)];
        size_t field = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype bar = line.indexOf('|', from);
            const qsizetype end = bar < 0 ? line.size() : bar;
            if (field < JournalEntryStrings) {
                const QByteArrayView value = line.sliced(from, end - from);
                // Payments repeat the payee's details: share the previous
                // entry's string where the bytes are the same.
                if (slot > 1 && value == previous[field])
                    entry.s[field] = table[size_t(slot - 2)].s[field];
                else
                    entry.s[field] = DecodeCodePage(value);
                current[field] = value;
            }
            ++field;
            if (bar < 0)
                break;
            from = bar + 1;
        }
        for (size_t i = field; i < JournalEntryStrings; ++i) {
            entry.s[i] = QString();
            current[i] = {};
        }
        previous = current;
        if (field > JournalEntryStrings) {
            ++r.linesTooManyFields;
            NoteNotTaken(r, lineNo);
        }
    }
    r.entriesLoaded = slot;
    return r;
}

QByteArray SerializeJournal(const JournalTable &table)
{
    const int count = EntryCount(table);
    // A character takes at most one byte; sanitising never lengthens a value.
    qsizetype room = 0;
    for (int slot = 0; slot < count; ++slot)
        for (const QString &value : table[size_t(slot)].s)
            room += value.size() + 1;
    QByteArray out(room + qsizetype(count) * 2, Qt::Uninitialized);
    char *at = out.data();
    for (int slot = 0; slot < count; ++slot) {
        const auto &entry = table[size_t(slot)];
        for (size_t i = 0; i < JournalEntryStrings; ++i) {
            if (i > 0)
                *at++ = '|';
            at = EncodeValue(entry.s[i], at);
        }
        *at++ = '\r';
        *at++ = '\n';
    }
    out.truncate(at - out.constData());
    return out;
}

JournalLoadResult LoadJournal(const QString &path, JournalTable &table,
                              const JournalReaderFactory &openReader)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ParseJournal({}, table);
    if (NotAFile(info))
        return LoadFailed(table, NotAFileText(path, QStringLiteral("из него не прочитан")));
    if (info.size() > JournalFileLimit)
        return TooLarge(table, path, info.size());

    std::unique_ptr<QIODevice> device = openReader ? openReader(path) : std::make_unique<QFile>(path);
    if (!device->open(QIODevice::ReadOnly))
        return LoadFailed(table, device->errorString());

    QByteArray bytes;
    if (!device->isSequential())
        bytes.reserve(qsizetype(std::min(device->size(), JournalFileLimit)));
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        if (bytes.size() > JournalFileLimit) // it grew since the look at its size
            return TooLarge(table, path, bytes.size());
        const qint64 n = device->read(chunk.data(), chunk.size());
        if (n < 0) {
            const QString error = device->errorString();
            // The complete lines before the error still count; a cut line does not.
            bytes.truncate(bytes.lastIndexOf('\n') + 1);
            JournalLoadResult r = ParseJournal(bytes, table);
            r.failed = true;
            r.errorString = error;
            return r;
        }
        if (n == 0)
            break;
        bytes.append(chunk.constData(), n);
    }
    return ParseJournal(bytes, table);
}

JournalSaveResult SaveJournal(const JournalTable &table, const QString &path,
                              const JournalWriterFactory &openWriter)
{
    return SaveBytes(SerializeJournal(table), path, openWriter);
}

JournalFile::JournalFile(QString path) : m_path(std::move(path)) {}

JournalFile::~JournalFile()
{
    // A lock file that went with a deleted folder cannot be removed, and
    // QLockFile says so on the console; nothing is left to clean up then.
    if (m_lock && m_lock->isLocked() && !QFileInfo::exists(m_lockPath)) {
        PreviousHandler = qInstallMessageHandler(DropLostLockNotice);
        m_lock.reset();
        qInstallMessageHandler(PreviousHandler);
    }
}

bool JournalFile::lock()
{
    // Only a lock whose process is gone is stale: a running program may
    // keep its journal for days.
    auto take = [this](const QString &lockPath) {
        m_lockPath = lockPath;
        m_lock = std::make_unique<QLockFile>(lockPath);
        m_lock->setStaleLockTime(0);
        m_lock->tryLock(0);
    };
    take(m_path + QStringLiteral(".lock"));
    if (m_lock->error() != QLockFile::NoError && m_lock->error() != QLockFile::LockFailedError)
        take(LockPathOutside(m_path));
    // A lock that cannot be made anywhere leaves nobody to wait for.
    m_readOnly = m_lock->error() == QLockFile::LockFailedError;
    return !m_readOnly;
}

JournalLoadResult JournalFile::load(JournalTable &table)
{
    JournalLoadResult r = LoadJournal(m_path, table, m_openReader);
    m_loadFailed = r.failed;
    m_backupPending = r.failed || r.linesNotTaken > 0;
    m_written = SerializeJournal(table);
    return r;
}

bool JournalFile::unwritten(const JournalTable &table) const { return SerializeJournal(table) != m_written; }

int JournalFile::unwrittenEntries(const JournalTable &table) const
{
    // A value never holds a line feed: the lines are cut on it.
    QHash<QByteArray, int> inFile;
    for (const QByteArray &line : m_written.split('\n'))
        ++inFile[line];
    int missing = 0;
    for (const QByteArray &line : SerializeJournal(table).split('\n')) {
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
    if (m_readOnly) {
        JournalSaveResult r;
        r.errorString = JournalBusyText(m_path);
        return r;
    }
    QString backupPath;
    QString backupMessage;
    const QFileInfo info(m_path);
    // What is not a file is never replaced: the save below fails and leaves it.
    if (m_backupPending && (info.exists() || info.isSymLink()) && !NotAFile(info)) {
        QString error;
        backupPath = KeepBackup(m_path, &error);
        if (backupPath.isEmpty()) {
            JournalSaveResult r;
            r.errorString = QStringLiteral("Не удалось сохранить копию файла журнала %1: %2. "
                                           "Журнал не записан, чтобы файл остался как был.")
                                .arg(QuotedFileName(m_path), error);
            return r;
        }
        m_backupPending = false;
        backupMessage = m_loadFailed
                            ? QStringLiteral("Файл журнала %1 не удалось прочитать при запуске программы. "
                                             "Чтобы его содержимое не пропало, он сохранён под именем %2.")
                            : QStringLiteral("Не все строки файла журнала %1 поместились в журнал. "
                                             "Прежний файл сохранён под именем %2.");
        backupMessage = backupMessage.arg(QuotedFileName(m_path), QuotedFileName(backupPath));
    }

    const QByteArray bytes = SerializeJournal(table);
    JournalSaveResult r = SaveBytes(bytes, m_path, m_openWriter);
    if (r.ok)
        m_written = bytes;
    r.backupPath = backupPath;
    r.backupMessage = backupMessage;
    return r;
}

QString JournalBusyText(const QString &path)
{
    return QStringLiteral("Журнал %1 открыт в другом окне программы. Здесь его можно только "
                          "просматривать: сохранять и удалять записи можно в том окне.")
        .arg(QuotedFileName(path));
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
