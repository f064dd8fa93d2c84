#pragma once
// The journal file of one run: load, save, backups, and what is still
// unwritten. Its format is journalformat.h, its lock journallock.h.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "core/atomicsave.h"
#include "core/fileerror.h"
#include "core/journal.h"
#include "core/journalformat.h"
#include "core/journallock.h"

class QIODevice;
class QSaveFile;

// A full journal whose values are as long as the form prints them (255
// characters) takes under 5 MB. A file many times larger is no journal this
// program wrote: the load refuses it rather than hold up the start, and the
// first save keeps it under a backup name.
inline constexpr qint64 JournalFileLimit = 64 * 1024 * 1024;

// unconfirmed: the journal stays unwritten.
struct JournalSaveResult : FileOutcome {
    // Set when the save first kept the previous file under another name.
    QString backupPath;
    QString backupMessage; // a text for the user, empty without a backup
};

// Test seams: the device a load reads (default QFile) and the one a save
// writes (default QSaveFile).
using JournalReaderFactory = std::function<std::unique_ptr<QIODevice>(const QString &path)>;
using JournalWriterFactory = SaveFileFactory;

enum class SaveMode {
    Replace, // a new file renamed over the old; in place where the folder takes no new file
    InPlace, // always over the file's own bytes, which keeps the file itself (and a lock on it)
};

// Writes bytes to the file at path: replaced all at once (SaveAtomically),
// or over its own bytes with its rollback record (WriteInPlace) where the
// mode asks for it or the folder takes no new file while the file may be
// written. Either way a failure leaves the old bytes.
FileOutcome SaveFile(const QString &path, const QByteArray &bytes, SaveMode mode = SaveMode::Replace,
                     const SaveFileFactory &openFile = {});

// No file: an empty journal and no error. A directory, a pipe or a device
// in the file's place, or a file larger than JournalFileLimit, fails the
// load without being read.
JournalLoadResult LoadJournal(const QString &path, JournalTable &table,
                              const JournalReaderFactory &openReader = {});

// Replaces the file atomically: on failure the previous file stays whole.
// An empty journal deletes the file (InPlace: empties it, keeping the file).
// A directory, a pipe or a device in the file's place is left alone: the
// save fails (an empty journal succeeds without touching it).
JournalSaveResult SaveJournal(const JournalTable &table, const QString &path,
                              const JournalWriterFactory &openWriter = {}, SaveMode mode = SaveMode::Replace);

// The journal's real path: a symbolic link (or a chain of them) followed to
// the file it names, which need not exist yet. Hard links are names of the
// file itself and stay as they are.
QString RealJournalPath(const QString &path);

// The journal file of one run.
//
// One journal, one writer: lock() takes the JournalLock for the whole run.
// While another running program holds it, or a lock file nobody holds is in
// the way, this run's journal is read-only: every save is refused with
// readOnlyReason().
//
// The journal's real path is found once, at the first lock, load or save:
// every write, its temporary file and its folder's sync happen there.
//
// The load first undoes an in-place write that a kill or a power cut
// interrupted (startNotice() then tells the user), when this run holds the
// lock; a reader meanwhile sees the journal as it was before that write.
// It also removes what a killed program of this kind left under the hidden
// names a save's new file or a lock file being made have (HiddenNameBeside),
// when older than this run and held by nobody. Nothing else beside the
// journal is ever removed: a user's files of like names are the user's.
//
// It remembers how the load went: when the load failed or could not take
// every line, the first save keeps the previous file under a backup name
// beside it ("vrelok.base.bak", or "vrelok.base.bak.1", ".bak.2", ... when
// that exists) before replacing or deleting it. The backup is a checked copy;
// when it cannot be made the save is refused and the file stays as it is.
//
// It also remembers what the file holds, as this run last read or wrote it,
// and whether a write failed or went unconfirmed since, so that the close
// writes whatever the disk may lack.
class JournalFile {
public:
    explicit JournalFile(QString path = JournalFileName);
    ~JournalFile();

    // False when this run may only read the journal. A look made again and
    // again (the read-only window's) says Never: it must not wait.
    bool lock(JournalLock::Wait wait = JournalLock::Wait::ForHolder);
    bool readOnly() const { return m_readOnly; }
    // Why this run may only read the journal, for the user; empty when it may write.
    const QString &readOnlyReason() const { return m_readOnlyReason; }

    JournalLoadResult load(JournalTable &table);
    // What the load put right before reading, for the user; empty when nothing.
    const QString &startNotice() const { return m_startNotice; }
    // Leaves the table alone; on failure the caller keeps it and may retry.
    // Before it writes, it makes sure that what this run locked is still the
    // file at its path, taking the lock again where it was lost and nobody
    // else took it, and that nobody changed the journal since this run last
    // read or wrote it: such a journal is never written over (changedOnDisk()).
    JournalSaveResult save(const JournalTable &table);
    // The last save was refused because another program changed the file:
    // loading it again shows what it holds now.
    bool changedOnDisk() const { return m_changedOnDisk; }

    // The disk may differ from the table: the table differs from what this
    // run last wrote or read, or a write since failed or went unconfirmed.
    bool unwritten(const JournalTable &table) const;
    // Entries of the table that the file on the disk lacks now: what
    // quitting now would lose.
    int unwrittenEntries(const JournalTable &table) const;

    const QString &path() const { return m_path; }
    // The file every write goes to (see RealJournalPath).
    const QString &realPath();
    // The next save will first keep the previous file under a backup name.
    bool backupPending() const { return m_backupPending; }

    void setReaderFactory(JournalReaderFactory f) { m_openReader = std::move(f); }
    void setWriterFactory(JournalWriterFactory f) { m_openWriter = std::move(f); }

private:
    // Puts back an interrupted write and removes leftover temporary files.
    void tidyUp();
    // Why the file may not be written now (the lock lost to another program,
    // the file changed by one); empty when it may.
    QString stillOurs();

    QString m_path;
    QString m_realPath;
    JournalLock m_lock;
    bool m_lockTried = false;
    bool m_backupPending = false;
    bool m_loadFailed = false;
    bool m_readOnly = false;
    bool m_dirty = false;
    bool m_changedOnDisk = false;
    FileIdentity m_seen; // the file as this run last read or wrote it
    QString m_readOnlyReason;
    QString m_startNotice;
    QByteArray m_written;
    JournalReaderFactory m_openReader;
    JournalWriterFactory m_openWriter;
};

// A text for the user about lines the load could not take; empty when it took all.
QString JournalLoadWarning(const JournalLoadResult &result, const QString &path = JournalFileName);
