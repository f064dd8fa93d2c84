#pragma once
// Finding an entry of the journal by any part of any of its strings.

#include <QString>

#include <optional>

#include "core/journal.h"

// A text as the search compares it: case left out, "ё" read as "е".
QString SearchFold(const QString &text);

struct EntryMatch {
    int slot = 0;   // the entry
    int string = 0; // the first of its strings that holds the text
};

// The first entry from slot `from` on, walking by `step` (1 forward, -1
// back) and round past either end, any of whose strings holds `text`;
// nothing when none does or the text is empty.
std::optional<EntryMatch> FindEntry(const JournalTable &table, const QString &text, int from, int step);
