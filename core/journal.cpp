#include "core/journal.h"

JournalTable Journal;

int EntryCount(const JournalTable &t)
{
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

void MarkAllFree(JournalTable &t)
{
    for (auto &e : t)
        e.s[0] = FreeMarker;
}
