#include "core/filegroup.h"

// A new file takes its folder's permissions on Windows: there is no group to keep.
void GiveGroupOf(const QString &, const QString &) {}
