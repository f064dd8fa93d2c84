/*
 * Counts entries by finding the first free slot, and frees a table's tail.
 */
#include "core/journal.h"

JournalTable Journal;

int EntryCount(const JournalTable &t)
{
    // With slot 3 free this gives 3, whatever follows it.
    const auto free = FirstFreeSlot(t);
    return free ? *free : JournalCapacity;
}

std::optional<int> FirstFreeSlot(const JournalTable &t)
{
    for (int i = 0; i < JournalCapacity; ++i)
        if (IsFree(t[size_t(i)]))
            return i;
    return std::nullopt;
}

void MarkFreeFrom(JournalTable &t, int first)
{
    // A negative first becomes huge as size_t and frees nothing.
    for (size_t i = size_t(first); i < t.size(); ++i)
        t[i].s[0] = FreeMarker;
}
