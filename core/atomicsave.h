#pragma once
// Replacing a file all at once: the old file stays whole until the new one
// is proven complete on the disk.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QSaveFile;

struct SaveOutcome {
    bool ok = false;
    // When !ok: the reason in plain words, with the system's own text.
    QString errorString;
};

// Test seam: the device a save writes (default QSaveFile on the path).
using SaveFileFactory = std::function<std::unique_ptr<QSaveFile>(const QString &path)>;

// Writes bytes to path through a temporary file beside it, which replaces
// the file only once every byte is known to have reached it: each write is
// unbuffered and checked, the file's size compared and its data synced to
// the disk, and after the rename the folder too. On failure nothing is
// replaced and no temporary file is left.
// In a folder that refuses a temporary file, an existing file that may be
// written is written in place, with the same checks; a failure there can
// leave it cut short, so the caller keeps what it meant to save.
SaveOutcome SaveAtomically(const QString &path, const QByteArray &bytes,
                           const SaveFileFactory &openFile = {});

// Copies the file at from to the new file to in the same way: to appears
// only whole, and from is never touched.
SaveOutcome CopyAtomically(const QString &from, const QString &to);
