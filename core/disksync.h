#pragma once
// Asking the system to put written data on the disk itself, not only in its
// cache: the one place with POSIX calls in the core. Where the platform has
// no such call the functions do nothing and report success.

#include <QString>

// Flushes an open file's data to the disk. Returns the system's text on
// failure (a late "no space" or an I/O error), empty on success.
QString SyncFileToDisk(int handle);

// Makes the folder's list of names durable, so that a file renamed into it
// keeps its new name after a power cut. Best effort: the rename is done by
// then, and a folder that cannot be synced is no reason to call it undone.
void SyncFolderToDisk(const QString &folder);
