#pragma once
// The journal of saved payments: a fixed table of slots held in memory.

#include <QString>

#include <array>
#include <optional>

#include "core/fields.h"

inline constexpr int JournalCapacity = 1000;
inline constexpr int JournalEntryStrings = fields::Count + 1; // creation date + 18 values

// String 0 is the creation date, or FreeMarker for a free slot; strings 1..18 the values.
struct JournalEntry {
    std::array<QString, JournalEntryStrings> s;
};

using JournalTable = std::array<JournalEntry, JournalCapacity>;

inline const QString FreeMarker = QStringLiteral("none");

inline bool IsFree(const JournalEntry &e) { return e.s[0] == FreeMarker; }

// Slots before the first free one (JournalCapacity when none is free).
int EntryCount(const JournalTable &t);
// Lowest free slot, none when the journal is full.
std::optional<int> FirstFreeSlot(const JournalTable &t);
// Marks the slots from first on free; the value strings are left as they are.
void MarkFreeFrom(JournalTable &t, int first);
inline void MarkAllFree(JournalTable &t) { MarkFreeFrom(t, 0); }

// The program's journal.
extern JournalTable Journal;
