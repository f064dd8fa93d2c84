#pragma once
// The lock that keeps two programs from writing one journal. It is a lock
// the system holds for the program and drops when the program ends, however
// it ends, so no lock is ever stale and nothing is taken over on a guess.
//
// It is taken on "vrelok.base.lock" beside the journal, a file made once,
// with the journal's group and permissions from its first moment, and never
// removed (its contents mean nothing). Only a user who may write the
// journal makes it. Where no lock file can be made (no right to add files
// to the folder, a full disk), or the one there may not be written by this
// user while the journal may, the lock is taken on the journal itself, and
// such a journal is then always written in place, so that the lock stays
// on the file written. Anything else in the lock file's place (a folder, a
// link, a pipe) makes the journal read-only with the reason: it is never
// removed.
//
// A holder checks before each write that what it locked is still the file
// at its path (stillHeld()): a lock file removed or replaced, or a journal
// locked on itself and renamed over, holds nobody back any more.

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
        Blocked,     // a lock file that cannot be used is in the way, or the disk takes no writes
    };
    // A start gives a program that locks the journal itself a moment to let
    // go; a look made again and again (the read-only window's) never waits.
    enum class Wait { ForHolder, Never };

    // path is the journal's real path.
    State take(const QString &path, Wait wait = Wait::ForHolder);
    // Lets go of whatever is held; the journal is read-only (Busy) from then on.
    void release();
    State state() const { return m_state; }
    bool held() const { return m_state == State::Held || m_state == State::JournalOnly; }
    bool readOnly() const { return m_state == State::Busy || m_state == State::Blocked; }
    // What is held is still the file at its path, under its name.
    bool stillHeld() const;
    // Why this program may only read the journal; empty unless readOnly().
    const QString &problem() const { return m_problem; }

private:
    State lockJournalItself(const QString &path, bool lockFileClosed);
    State busy(const QString &path);
    State blocked(const QString &path, int error);
    State mayOnlyRead(const QString &path, int error);
    State readOnlyDisk(const QString &path);

    QString m_lockPath;
    QString m_journalPath;
    FileLock m_file;
    FileLock m_onJournal;
    State m_state = State::Free;
    Wait m_wait = Wait::ForHolder;
    QString m_problem;
};

// Why a save or delete is refused while another program holds the journal.
QString JournalBusyText(const QString &path = JournalFileName);
