#pragma once
// What every durable write of a file needs, whether the file is replaced or
// written over its own bytes: all the bytes written and checked, and the
// file and its folder put on the disk.

#include <QByteArray>
#include <QString>

#include "core/fileerror.h"

class QFileDevice;

// Writes all of data at the device's position, unbuffered writes each
// checked; a short write is tried again for the rest, so that the system
// names its reason when it cannot take any more.
FileOutcome WriteAllBytes(QFileDevice &file, const char *data, qint64 size);

// Puts an open file's data on the disk.
FileOutcome SyncToDisk(QFileDevice &file);

// Puts the folder's list of names on the disk, so that a file renamed into
// it or removed from it stays so after a power cut. A failure is unconfirmed:
// the file itself is whole.
FileOutcome SyncFolderOf(const QString &path);
