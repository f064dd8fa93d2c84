#pragma once
// The journal file's format: one line per entry, fields joined by "|",
// lines ended by CR LF, text in Windows-1251. The format has no escapes: the
// grid keeps "|" and line breaks out of what is typed (SanitizeValue), and
// the writer guards the file against the rest. Pure: no file is touched here.

#include <QByteArray>
#include <QString>

#include "core/fileerror.h"
#include "core/journal.h"

// Relative on purpose: the file lives in the current working directory.
inline const QString JournalFileName = QStringLiteral("vrelok.base");

// !ok: the file exists but could not be opened or read to its end. The
// entries of the complete lines read before the error stay in the table.
struct JournalLoadResult : FileOutcome {
    int entriesLoaded = 0;
    // Lines that did not go into the table whole: linesPastCapacity + linesTooManyFields.
    int linesNotTaken = 0;
    int linesPastCapacity = 0; // entry lines after the 1000th entry: dropped
    // More than 18 separators: first 19 fields kept, the rest dropped; no
    // slot at all when those 19 are empty.
    int linesTooManyFields = 0;
    int firstLineNotTaken = 0; // 1-based line number in the file, 0 when all were taken
};

// What the grid makes of typed or pasted text: line breaks become a space
// (CR LF one space), "|" becomes the look-alike "¦" (byte A6 in
// Windows-1251). Values holding neither come back unchanged.
QString SanitizeValue(const QString &value);

// Fills slots 0, 1, ... from the lines of the file and marks the rest free.
// Blank lines, lines of separators only and lines whose first field is "none"
// take no slot, so the entries after them are not lost.
JournalLoadResult ParseJournal(const QByteArray &bytes, JournalTable &table);

// The file's bytes for the used slots; empty for an empty journal. Every
// string is written as it is, so that what was loaded goes back byte for
// byte, but for what would break a line or a field: "|" becomes "¦", a line
// feed (with a CR before it) a space, and a NUL character is left out (a
// journal holds no NUL byte). A character that Windows-1251 lacks becomes "?".
QByteArray SerializeJournal(const JournalTable &table);
