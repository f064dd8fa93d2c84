#include "core/journallock.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include "core/fileerror.h"
#include "core/syserror.h"

namespace {

// A program that locks the journal itself (it may not use the lock file)
// lets go at once when it then finds the lock file held: the lock file's
// holder gives it this long to, or both would step back.
constexpr int JournalHolderPatienceMs = 200;

bool JournalHeldElsewhere(const QString &path, JournalLock::Wait wait)
{
    if (!FileLockHeld(path))
        return false;
    if (wait == JournalLock::Wait::Never)
        return true;
    QDeadlineTimer patience(JournalHolderPatienceMs);
    while (!patience.hasExpired()) {
        QThread::msleep(2);
        if (!FileLockHeld(path))
            return false;
    }
    return true;
}

bool Is(int error, SystemFailure kind) { return error != 0 && KindOfSystemError(error) == kind; }

// What stands in the lock file's place, in the user's words.
QString LockFileTrouble(const QString &lockPath, int error)
{
    const QFileInfo info(lockPath);
    const QString own = qt_error_string(error);
    if (info.isSymLink())
        return QStringLiteral("на месте файла — символическая ссылка (%1)").arg(own);
    if (info.isDir())
        return QStringLiteral("на месте файла — папка (%1)").arg(own);
    if (info.exists() && !info.isFile())
        return QStringLiteral("на месте файла — канал, устройство или другой особый файл (%1)").arg(own);
    return PlainFileError(error);
}

} // namespace

JournalLock::State JournalLock::take(const QString &path, Wait wait)
{
    m_lockPath = path + QStringLiteral(".lock");
    m_journalPath = path;
    m_wait = wait;
    m_problem.clear();
    m_file.release();
    m_onJournal.release();
    // A user who may only read the journal takes no lock that would hold
    // back those who may write it.
    if (const int refused = WriteRefusal(path); refused != 0)
        return m_state = Is(refused, SystemFailure::ReadOnlyDisk) ? readOnlyDisk(path) : mayOnlyRead(path, refused);
    switch (m_file.take(m_lockPath, FileLock::Create::IfMissing, path)) {
    case FileLock::Outcome::Taken:
        if (JournalHeldElsewhere(path, wait)) {
            m_file.release();
            return m_state = busy(path);
        }
        return m_state = State::Held;
    case FileLock::Outcome::Busy:
        return m_state = busy(path);
    case FileLock::Outcome::Failed:
        if (Is(m_file.error(), SystemFailure::ReadOnlyDisk))
            return m_state = readOnlyDisk(path);
        // A plain file this user may not write: the journal may still be.
        if (Is(m_file.error(), SystemFailure::AccessDenied) && QFileInfo(m_lockPath).isFile()
            && !QFileInfo(m_lockPath).isSymLink())
            return m_state = lockJournalItself(path, true);
        return m_state = blocked(path, m_file.error());
    case FileLock::Outcome::Missing:
        if (Is(m_file.error(), SystemFailure::ReadOnlyDisk))
            return m_state = readOnlyDisk(path);
        break;
    }
    return m_state = lockJournalItself(path, false);
}

void JournalLock::release()
{
    m_file.release();
    m_onJournal.release();
    m_state = State::Busy;
}

bool JournalLock::stillHeld() const
{
    switch (m_state) {
    case State::Held:
        return m_file.stillAt(m_lockPath);
    case State::JournalOnly:
        return m_onJournal.stillAt(m_journalPath);
    case State::Free:
    case State::Busy:
    case State::Blocked:
        break;
    }
    return false;
}

JournalLock::State JournalLock::lockJournalItself(const QString &path, bool lockFileClosed)
{
    const int lockFileError = m_file.error();
    switch (m_onJournal.take(path)) {
    case FileLock::Outcome::Taken:
        break;
    case FileLock::Outcome::Busy:
        return busy(path);
    case FileLock::Outcome::Missing:
    case FileLock::Outcome::Failed:
        if (Is(m_onJournal.error(), SystemFailure::ReadOnlyDisk))
            return readOnlyDisk(path);
        if (lockFileClosed)
            return FileLockHeld(m_lockPath) ? busy(path) : blocked(path, lockFileError);
        // Nothing here to lock: nothing may be written until there is.
        return State::Free;
    }
    // A program that holds the lock file holds the journal: this one steps
    // back at once, and that one waits for it to.
    if (lockFileClosed) {
        bool known = false;
        const bool held = FileLockHeld(m_lockPath, &known);
        if (known && !held)
            return State::JournalOnly;
        m_onJournal.release();
        return held ? busy(path) : blocked(path, lockFileError);
    }
    switch (m_file.take(m_lockPath)) {
    case FileLock::Outcome::Missing:
        return State::JournalOnly;
    case FileLock::Outcome::Taken:
        m_onJournal.release();
        return State::Held;
    case FileLock::Outcome::Busy:
        m_onJournal.release();
        return busy(path);
    case FileLock::Outcome::Failed:
        break;
    }
    // Made meanwhile, by a user whose lock file this one may not write.
    if (Is(m_file.error(), SystemFailure::AccessDenied)) {
        bool known = false;
        const bool held = FileLockHeld(m_lockPath, &known);
        if (known && !held)
            return State::JournalOnly;
        m_onJournal.release();
        return held ? busy(path) : blocked(path, m_file.error());
    }
    m_onJournal.release();
    return blocked(path, m_file.error());
}

JournalLock::State JournalLock::busy(const QString &path)
{
    m_problem = JournalBusyText(path);
    return State::Busy;
}

JournalLock::State JournalLock::blocked(const QString &path, int error)
{
    m_problem = QStringLiteral("Файл блокировки %1 нельзя открыть для записи: %2. Пока это так, журнал %3 "
                               "здесь можно только просматривать. Файл блокировки нужен программе, чтобы "
                               "журнал не записывали две программы сразу: он должен быть обычным файлом, "
                               "открытым для записи всем, кто записывает журнал. Когда это будет так, "
                               "запустите программу снова.")
                    .arg(QuotedFilePath(m_lockPath), LockFileTrouble(m_lockPath, error), QuotedFileName(path));
    return State::Blocked;
}

JournalLock::State JournalLock::mayOnlyRead(const QString &path, int error)
{
    const QString what = QFileInfo(path).isReadable()
                             ? QStringLiteral("Нет прав на запись в файл журнала %1 (%2): здесь его можно только "
                                              "просматривать.")
                             : QStringLiteral("Нет прав на чтение файла журнала %1 и на запись в него (%2).");
    m_problem = what.arg(QuotedFilePath(path), qt_error_string(error));
    return State::Blocked;
}

JournalLock::State JournalLock::readOnlyDisk(const QString &path)
{
    m_problem = QStringLiteral("Журнал %1 находится на диске, доступном только для чтения: здесь его можно "
                               "только просматривать.")
                    .arg(QuotedFilePath(path));
    return State::Blocked;
}

QString JournalBusyText(const QString &path)
{
    return QStringLiteral("Журнал %1 открыт в другом окне программы. Здесь его можно только "
                          "просматривать: сохранять и удалять записи можно в том окне.")
        .arg(QuotedFileName(path));
}
