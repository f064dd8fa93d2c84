#pragma once
// Replacing a file all at once: the old file stays whole until the new one
// is complete.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QSaveFile;

struct SaveOutcome {
    bool ok = false;
    QString errorString; // the system's text, when !ok
};

// Test seam: the device a save writes (default QSaveFile on the path).
using SaveFileFactory = std::function<std::unique_ptr<QSaveFile>(const QString &path)>;

// Writes bytes to path through a temporary file that replaces it only when
// everything was written.
SaveOutcome SaveAtomically(const QString &path, const QByteArray &bytes,
                           const SaveFileFactory &openFile = {});
