#pragma once
// Writing a file over its own bytes, for a folder that takes no new files (or
// a file whose lock must stay on it), in the way of a rollback journal: the
// file's old bytes first go whole and synced into a rollback copy in the
// user's own data folder, named after the file's full path; then the file is
// overwritten from its start (never truncated first), synced, cut to its new
// length and synced again; the rollback copy goes last. A failure midway
// writes the old bytes back; a write cut short by a kill or a power cut is
// undone at the next start by RestoreInterruptedWrite().

#include <QByteArray>
#include <QString>

#include "core/atomicsave.h"

// The existing file at path gets bytes, or keeps its old bytes and the
// failure is told.
SaveOutcome WriteInPlace(const QString &path, const QByteArray &bytes);

struct RestoreOutcome {
    bool restored = false; // the file's bytes from before an unfinished write were put back
    bool failed = false;   // a rollback copy is left that could not be put back
    QString errorString;   // why, when failed
    QString copyPath;      // the rollback copy, when failed
};

// Looks for a rollback copy left for the file at path. When the write it
// guarded did not finish, the old bytes are put back; when it did, the copy
// only goes. Only the program that holds the file's lock may call it.
RestoreOutcome RestoreInterruptedWrite(const QString &path);

// Where the rollback copies live (the user's data folder for the program).
QString RollbackFolder();
// The rollback copy for the file at path.
QString RollbackCopyPath(const QString &path);
