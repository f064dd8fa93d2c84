#pragma once
// Asking the system to put written data on the disk itself, not only in its
// cache. One file per system beside this header does it.

#include <QString>

// Flushes an open file's data to the disk. Returns the system's number on
// failure (a late "no space" or an I/O error), 0 on success.
int SyncFileToDisk(int handle);

// Makes the folder's list of names durable, so that a file renamed into it
// or removed from it stays so after a power cut. Returns the system's number
// when the folder cannot be opened or synced, 0 on success.
int SyncFolderToDisk(const QString &folder);
