#pragma once
// The journal file: one line per entry, fields joined by "|", lines ended by
// CR LF, text in Windows-1251. The format has no escapes: the grid keeps
// "|" and line breaks out of what is typed (SanitizeValue), and the writer
// guards the file against the rest.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;

#include "core/atomicsave.h"
#include "core/journal.h"

class QIODevice;
class QSaveFile;

// Relative on purpose: the file lives in the current working directory.
inline const QString JournalFileName = QStringLiteral("vrelok.base");

// A full journal whose values are as long as the form prints them (255
// characters) takes under 5 MB. A file many times larger is no journal this
// program wrote: the load refuses it rather than hold up the start, and the
// first save keeps it under a backup name.
inline constexpr qint64 JournalFileLimit = 64 * 1024 * 1024;

struct JournalLoadResult {
    int entriesLoaded = 0;
    // Lines that did not go into the table whole: linesPastCapacity + linesTooManyFields.
    int linesNotTaken = 0;
    int linesPastCapacity = 0; // entry lines after the 1000th entry: dropped
    // More than 18 separators: first 19 fields kept, the rest dropped; no
    // slot at all when those 19 are empty.
    int linesTooManyFields = 0;
    int firstLineNotTaken = 0; // 1-based line number in the file, 0 when all were taken
    // The file exists but could not be opened or read to its end. The entries
    // of the complete lines read before the error stay in the table.
    bool failed = false;
    QString errorString; // the system's text, when failed
};

struct JournalSaveResult {
    bool ok = false;
    QString errorString; // the reason in plain words with the system's text, when !ok
    // Set when the save first kept the previous file under another name.
    QString backupPath;
    QString backupMessage; // a text for the user, empty without a backup
};

// What the grid makes of typed or pasted text: line breaks become a space
// (CR LF one space), "|" becomes the look-alike "¦" (byte A6 in
// Windows-1251). Values holding neither come back unchanged.
QString SanitizeValue(const QString &value);

// Marks all slots free, then fills slots 0, 1, ... from the lines of the file.
// Blank lines, lines of separators only and lines whose first field is "none"
// take no slot, so the entries after them are not lost.
JournalLoadResult ParseJournal(const QByteArray &bytes, JournalTable &table);

// The file's bytes for the used slots; empty for an empty journal. Every
// string is written as it is, so that what was loaded goes back byte for
// byte, but for what would break a line or a field: "|" becomes "¦", a line
// feed (with a CR before it) a space. A character that Windows-1251 lacks
// becomes "?".
QByteArray SerializeJournal(const JournalTable &table);

// Test seams: the device a load reads (default QFile) and the one a save
// writes (default QSaveFile).
using JournalReaderFactory = std::function<std::unique_ptr<QIODevice>(const QString &path)>;
using JournalWriterFactory = SaveFileFactory;

// No file: an empty journal and no error. A directory, a pipe or a device
// in the file's place, or a file larger than JournalFileLimit, fails the
// load without being read.
JournalLoadResult LoadJournal(const QString &path, JournalTable &table,
                              const JournalReaderFactory &openReader = {});

// Replaces the file atomically: on failure the previous file stays whole.
// An empty journal deletes the file; a failure to delete is ignored.
// A directory, a pipe or a device in the file's place is left alone: the
// save fails (an empty journal succeeds without touching it).
JournalSaveResult SaveJournal(const JournalTable &table, const QString &path,
                              const JournalWriterFactory &openWriter = {});

// The journal file of one run.
//
// One journal, one writer: lock() takes a lock file beside the journal
// ("vrelok.base.lock"; in the temporary folder when the journal's folder
// takes no new files) for the whole run. A lock left by a process that is
// gone is taken over. While another running program holds it, this run's
// journal is read-only: every save is refused with JournalBusyText.
//
// It remembers how the load went: when the load failed or could not take
// every line, the first save keeps the previous file under a backup name
// beside it ("vrelok.base.bak", or "vrelok.base.bak.1", ".bak.2", ... when
// that exists) before replacing or deleting it. The backup is a checked copy;
// when it cannot be made the save is refused and the file stays as it is.
//
// It also remembers what the file holds, as this run last read or wrote it,
// so that the close writes only what is still unwritten.
class JournalFile {
public:
    explicit JournalFile(QString path = JournalFileName);
    ~JournalFile();

    // False when another running program holds the journal: this run then
    // only reads it.
    bool lock();
    bool readOnly() const { return m_readOnly; }

    JournalLoadResult load(JournalTable &table);
    // Leaves the table alone; on failure the caller keeps it and may retry.
    JournalSaveResult save(const JournalTable &table);

    // The table differs from what the file holds.
    bool unwritten(const JournalTable &table) const;
    // Entries of the table that the file lacks: what quitting now would lose.
    int unwrittenEntries(const JournalTable &table) const;

    const QString &path() const { return m_path; }
    // The next save will first keep the previous file under a backup name.
    bool backupPending() const { return m_backupPending; }

    void setReaderFactory(JournalReaderFactory f) { m_openReader = std::move(f); }
    void setWriterFactory(JournalWriterFactory f) { m_openWriter = std::move(f); }

private:
    QString m_path;
    bool m_backupPending = false;
    bool m_loadFailed = false;
    bool m_readOnly = false;
    std::unique_ptr<QLockFile> m_lock;
    QString m_lockPath;
    QByteArray m_written;
    JournalReaderFactory m_openReader;
    JournalWriterFactory m_openWriter;
};

// A file's name as texts for the user give it: «vrelok.base».
QString QuotedFileName(const QString &path);

// Why a save or delete is refused while another program holds the journal.
QString JournalBusyText(const QString &path = JournalFileName);

// A text for the user about lines the load could not take; empty when it took all.
QString JournalLoadWarning(const JournalLoadResult &result, const QString &path = JournalFileName);
