#include "core/atomicsave.h"

#include <QSaveFile>

SaveOutcome SaveAtomically(const QString &path, const QByteArray &bytes, const SaveFileFactory &openFile)
{
    SaveOutcome r;
    std::unique_ptr<QSaveFile> file = openFile ? openFile(path) : std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        r.errorString = file->errorString();
        return r;
    }
    if (file->write(bytes) != bytes.size()) {
        r.errorString = file->errorString(); // before cancelWriting() puts its own text there
        file->cancelWriting();
        return r; // the destructor drops the half-written temporary file
    }
    if (!file->commit()) {
        r.errorString = file->errorString();
        return r;
    }
    r.ok = true;
    return r;
}
