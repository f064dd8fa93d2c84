#pragma once
// Writing a file over its own bytes, for a folder that takes no new files or
// a file whose lock must stay on it, in the way of a rollback journal kept in
// the file itself. A journal holds no NUL byte, and the record begins with
// one, past the file's start on a page of its own:
//   [start][NUL bytes to the page][head][old bytes][new bytes][tail]
// The head (its lengths and the checksums of both byte strings) goes first
// and is synced, then the bytes and the tail, synced; only then is the start
// overwritten (never emptied first) and synced, and cutting the file to its
// new length ends the write and drops the record in one step. So whatever a
// crash or a power cut leaves is the old journal, the new one, or a record
// whose checksums tell which of the two it is: whoever opens the file next,
// under whatever name, puts the old bytes back or cuts a partial record off.

#include <QByteArray>
#include <QString>

#include "core/fileerror.h"

// The existing file at path gets bytes, or keeps its old bytes and the
// failure is told. An unfinished write found there is undone first.
FileOutcome WriteInPlace(const QString &path, const QByteArray &bytes);

// !ok: an unfinished write is left that could not be undone.
struct RestoreOutcome : FileOutcome {
    bool restored = false; // the file's bytes from before an unfinished write were put back
};

// Undoes an unfinished in-place write of the file at path, if there is one.
// Only the program that holds the file's lock may call it.
RestoreOutcome RestoreInterruptedWrite(const QString &path);

// What a reader takes the file's bytes to be: while an in-place write is
// unfinished, the bytes the file held before it; otherwise the bytes as they
// are, without the NUL bytes no journal holds.
QByteArray BytesBeforeUnfinishedWrite(const QByteArray &bytes);
