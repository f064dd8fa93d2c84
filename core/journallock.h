#pragma once
// The lock that keeps two programs from writing one journal. It is a lock
// the system holds for the program and drops when the program ends, however
// it ends, so no lock is ever stale and nothing is taken over on a guess.
//
// It is taken on "vrelok.base.lock" beside the journal, a file made once
// and never removed (its contents mean nothing). Where no lock file can be
// made (no right to write the folder, a full disk), it is taken on the
// journal itself, and such a journal is then always written in place, so
// that the lock stays on the file written. A lock file that is there but
// cannot be opened (another user's, a folder, a link) makes the journal
// read-only with the system's reason: it is never removed.

#include <QString>

#include "core/filelock.h"
#include "core/journalformat.h"

class JournalLock {
public:
    enum class State {
        Free,        // nothing could be locked yet: to be tried again before a write
        Held,        // the lock file
        JournalOnly, // the journal file alone: it must be written in place
        Busy,        // another running program holds the journal
        Blocked,     // a lock file that cannot be used is in the way
    };

    // path is the journal's real path.
    State take(const QString &path);
    // Lets go of whatever is held; the journal is read-only (Busy) from then on.
    void release();
    State state() const { return m_state; }
    bool held() const { return m_state == State::Held || m_state == State::JournalOnly; }
    bool readOnly() const { return m_state == State::Busy || m_state == State::Blocked; }
    // Why this program may only read the journal; empty unless readOnly().
    const QString &problem() const { return m_problem; }

private:
    State lockJournalItself(const QString &path);
    State busy(const QString &path);
    State blocked(const QString &path);

    QString m_lockPath;
    FileLock m_file;
    FileLock m_onJournal;
    State m_state = State::Free;
    QString m_problem;
};

// Why a save or delete is refused while another program holds the journal.
QString JournalBusyText(const QString &path = JournalFileName);
