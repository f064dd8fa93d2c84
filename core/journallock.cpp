#include "core/journallock.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include "core/fileerror.h"

namespace {

// A program that found no room for a lock file holds the journal itself;
// one that is only trying to (it lets go at once when it finds the lock
// file held) is given this long to let go.
constexpr int JournalHolderPatienceMs = 200;

bool JournalHeldElsewhere(const QString &path)
{
    if (!FileLockHeld(path))
        return false;
    QDeadlineTimer patience(JournalHolderPatienceMs);
    while (!patience.hasExpired()) {
        QThread::msleep(2);
        if (!FileLockHeld(path))
            return false;
    }
    return true;
}

} // namespace

JournalLock::State JournalLock::take(const QString &path)
{
    m_lockPath = path + QStringLiteral(".lock");
    m_problem.clear();
    m_file.release();
    m_onJournal.release();
    switch (m_file.take(m_lockPath, FileLock::Create::IfMissing, path)) {
    case FileLock::Outcome::Taken:
        if (JournalHeldElsewhere(path)) {
            m_file.release();
            return m_state = busy(path);
        }
        return m_state = State::Held;
    case FileLock::Outcome::Busy:
        return m_state = busy(path);
    case FileLock::Outcome::Failed:
        return m_state = blocked(path);
    case FileLock::Outcome::Missing:
        break;
    }
    return m_state = lockJournalItself(path);
}

void JournalLock::release()
{
    m_file.release();
    m_onJournal.release();
    m_state = State::Busy;
}

JournalLock::State JournalLock::lockJournalItself(const QString &path)
{
    switch (m_onJournal.take(path)) {
    case FileLock::Outcome::Taken:
        break;
    case FileLock::Outcome::Busy:
        return busy(path);
    case FileLock::Outcome::Missing:
    case FileLock::Outcome::Failed:
        // Nothing here to lock: nothing may be written until there is.
        return State::Free;
    }
    // A program that made the lock file meanwhile holds the journal.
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
    m_onJournal.release();
    return blocked(path);
}

JournalLock::State JournalLock::busy(const QString &path)
{
    m_problem = JournalBusyText(path);
    return State::Busy;
}

JournalLock::State JournalLock::blocked(const QString &path)
{
    m_problem = QStringLiteral("Файл блокировки %1 нельзя открыть для записи: %2. Пока это так, журнал %3 "
                               "здесь можно только просматривать. Файл блокировки нужен программе, чтобы "
                               "журнал не записывали две программы сразу: дайте право записи в него "
                               "(или удалите его, если программа больше нигде не открыта) и запустите "
                               "программу снова.")
                    .arg(QuotedFilePath(m_lockPath), PlainFileError(m_file.error()), QuotedFileName(path));
    return State::Blocked;
}

QString JournalBusyText(const QString &path)
{
    return QStringLiteral("Журнал %1 открыт в другом окне программы. Здесь его можно только "
                          "просматривать: сохранять и удалять записи можно в том окне.")
        .arg(QuotedFileName(path));
}
