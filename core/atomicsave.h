#pragma once
// Replacing a file all at once: the old file stays whole until the new one
// is proven complete on the disk.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/fileerror.h"

class QSaveFile;

// Test seam: the device a save writes (default QSaveFile on the path).
using SaveFileFactory = std::function<std::unique_ptr<QSaveFile>(const QString &path)>;

// Writes bytes to path through a temporary file beside it, which replaces
// the file only once every byte is known to have reached it: each write is
// unbuffered and checked, the file's size compared and its data synced to
// the disk, and after the rename the folder too. On failure nothing is
// replaced and no temporary file is left. *inPlaceInstead tells that the
// folder took no temporary file, or refused to replace the file with it (a
// shared folder where only a file's owner may replace it), while the file
// itself may still be written over its own bytes (inplacewrite.h).
// path should be the file's real path, not a link to it.
FileOutcome SaveAtomically(const QString &path, const QByteArray &bytes, const SaveFileFactory &openFile = {},
                           bool *inPlaceInstead = nullptr);

// A new name beside path that no user would choose: a leading dot, the
// file's name and this program's. A save's new file has such a name until
// it replaces the file; HiddenNamePatterns matches every such name of path.
QString HiddenNameBeside(const QString &path);
QStringList HiddenNamePatterns(const QString &path);

// Copies the file at from to the new file to in the same way: to appears
// only whole, and from is never touched.
FileOutcome CopyAtomically(const QString &from, const QString &to);

// Removes the file and makes its removal durable. A file that is not there
// is no failure.
FileOutcome RemoveDurably(const QString &path);
