#pragma once
// Writing a file over its own bytes, for a folder that takes no new files or
// a file whose lock must stay on it, in the way of a rollback journal kept in
// the file itself: before the file's start is touched, its old bytes (and
// the new ones) go whole and synced past its end, behind a record of their
// lengths and checksum. Then the start is overwritten (never emptied first)
// and synced, and cutting the file to its new length ends the write and
// drops the record in one step. Whoever opens the file next, under whatever
// name, finds an unfinished write there: a failure midway or the next start
// after a kill or a power cut puts the old bytes back.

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
// unfinished, the bytes the file held before it; otherwise the bytes as they are.
QByteArray BytesBeforeUnfinishedWrite(const QByteArray &bytes);
