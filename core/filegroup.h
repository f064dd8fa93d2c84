#pragma once
// A file that replaces another keeps the old one's group, so that a journal
// shared by a group stays the group's whoever saved it last. One file per
// system beside this header does it.

#include <QString>

// Gives the file at path (a new file of this program's, not yet in its
// place) the group of the file at likePath, where this user may; nothing
// where there is no such file.
void GiveGroupOf(const QString &path, const QString &likePath);
