#include "core/journallock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "core/fileerror.h"

namespace {

QtMessageHandler PreviousHandler = nullptr;

void DropLostLockNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Could not remove our own lock file")))
        return;
    PreviousHandler(type, context, message);
}

enum class Holder { Running, Gone, Unknown };

// Whether the program that wrote the lock file still runs. A file that
// names no process (empty, garbage, a folder, a dangling link) was left by
// none that runs: QLockFile writes its process id as it makes the file.
Holder HolderOf(const QLockFile &lock, const QString &lockPath)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return Holder::Unknown;
    if (host != LockHostName())
        return Holder::Running; // another machine's: nothing here can tell
    // Our own id in a lock file nothing holds: an earlier program had the
    // same id and is gone. Windows gives ids out again soon, and Wine gives
    // the first program of a session the same id every time.
    if (pid == QCoreApplication::applicationPid())
        return LockFileHeld(lockPath) ? Holder::Running : Holder::Gone;
    return ProcessRunning(pid, app) ? Holder::Running : Holder::Gone;
}

} // namespace

JournalLock::JournalLock() = default;

JournalLock::~JournalLock()
{
    // A lock file that went with a deleted folder cannot be removed, and
    // QLockFile says so on the console; nothing is left to clean up then.
    if (m_file && m_file->isLocked() && !QFileInfo::exists(m_filePath)) {
        PreviousHandler = qInstallMessageHandler(DropLostLockNotice);
        m_file.reset();
        qInstallMessageHandler(PreviousHandler);
    }
}

JournalLock::State JournalLock::take(const QString &path) { return takeOnce(path, true); }

JournalLock::State JournalLock::takeOnce(const QString &path, bool again)
{
    m_filePath = path + QStringLiteral(".lock");
    // Only a lock whose process is gone is stale: a running program may
    // keep its journal for days.
    auto tryFile = [this] {
        m_file = std::make_unique<QLockFile>(m_filePath);
        m_file->setStaleLockTime(0);
        return m_file->tryLock(0);
    };
    if (tryFile()) {
        // A program that found no room for a lock file holds the journal itself.
        if (QFileInfo(path).isFile() && m_onJournal.take(path) == FileLock::Outcome::Busy) {
            m_file.reset();
            m_problem = JournalBusyText(path);
            return m_state = State::Busy;
        }
        return m_state = State::Held;
    }
    if (m_file->error() != QLockFile::LockFailedError) {
        // No lock file can be made here at all.
        m_file.reset();
        return m_state = lockJournalItself(path, {});
    }
    const Holder holder = HolderOf(*m_file, m_filePath);
    if (holder == Holder::Running) {
        m_file.reset();
        m_problem = JournalBusyText(path);
        return m_state = State::Busy;
    }
    // Nobody holds it. QLockFile removes such a file itself when it can: what
    // is left may be another user's in a shared folder, or something other
    // than a lock file. Removed, it is taken again once.
    m_file.reset();
    QFile stale(m_filePath);
    if (again && stale.remove())
        return takeOnce(path, false);
    return m_state = lockJournalItself(path, PlainFileError(stale.errorString()));
}

JournalLock::State JournalLock::lockJournalItself(const QString &path, const QString &whyNoLockFile)
{
    switch (m_onJournal.take(path)) {
    case FileLock::Outcome::Taken:
        return State::JournalOnly;
    case FileLock::Outcome::Busy:
        m_problem = JournalBusyText(path);
        return State::Busy;
    case FileLock::Outcome::Failed:
        break;
    }
    if (whyNoLockFile.isEmpty())
        return State::Free; // no lock anywhere: nobody else can take one either
    m_problem =
        QStringLiteral("Файл блокировки %1 остался от программы, которая уже не работает, и его не удалось "
                       "удалить: %2. Пока он есть, журнал %3 здесь можно только просматривать. Удалите "
                       "этот файл и запустите программу снова.")
            .arg(QuotedFileName(m_filePath), whyNoLockFile, QuotedFileName(path));
    return State::Blocked;
}

QString JournalBusyText(const QString &path)
{
    return QStringLiteral("Журнал %1 открыт в другом окне программы. Здесь его можно только "
                          "просматривать: сохранять и удалять записи можно в том окне.")
        .arg(QuotedFileName(path));
}
