#pragma once
// The lock that keeps two programs from writing one journal. Every program on
// the journal finds it, whatever its user, free space or temporary folder:
// a lock file beside the journal ("vrelok.base.lock") and an exclusive lock
// on the journal file itself. Where the folder takes no lock file (no right
// to write there, a full disk, a stale lock file that cannot be removed),
// the lock on the journal alone holds it, and the journal is then written in
// place so that the lock stays on it.

#include <QString>

#include <memory>

#include "core/filelock.h"
#include "core/journalformat.h"

class QLockFile;

class JournalLock {
public:
    enum class State {
        Free,        // not taken yet, or no lock could be had and nobody holds one
        Held,        // the lock file (and the journal, where it exists)
        JournalOnly, // the journal file alone: it must be written in place
        Busy,        // another running program holds the journal
        Blocked,     // a lock file nobody holds is in the way and cannot be removed
    };

    JournalLock();
    ~JournalLock();
    JournalLock(const JournalLock &) = delete;
    JournalLock &operator=(const JournalLock &) = delete;

    // path is the journal's real path. A lock left by a process that is gone
    // is taken over, whoever's it was.
    State take(const QString &path);
    State state() const { return m_state; }
    bool held() const { return m_state == State::Held || m_state == State::JournalOnly; }
    bool readOnly() const { return m_state == State::Busy || m_state == State::Blocked; }
    // Why this program may only read the journal; empty unless readOnly().
    const QString &problem() const { return m_problem; }

private:
    State takeOnce(const QString &path, bool again);
    State lockJournalItself(const QString &path, const QString &whyNoLockFile);

    std::unique_ptr<QLockFile> m_file;
    QString m_filePath;
    FileLock m_onJournal;
    State m_state = State::Free;
    QString m_problem;
};

// Why a save or delete is refused while another program holds the journal.
QString JournalBusyText(const QString &path = JournalFileName);
