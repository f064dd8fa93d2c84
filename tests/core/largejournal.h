#pragma once
// Journals of long values that differ in every line between variants: the
// old and the new file of the kill test, built the same way by the test and
// its child. Full unless told how many entries.

#include "core/journal.h"

inline void FillLargeJournal(JournalTable &t, int variant, int entries = JournalCapacity)
{
    MarkAllFree(t);
    for (int i = 0; i < entries; ++i) {
        JournalEntry &e = t[std::size_t(i)];
        e.s[0] = QStringLiteral("%1.%2.2024")
                     .arg(i % 28 + 1, 2, 10, QChar(u'0'))
                     .arg(variant + 1, 2, 10, QChar(u'0'));
        for (int k = 1; k < JournalEntryStrings; ++k)
            e.s[std::size_t(k)] =
                QStringLiteral("Запись %1, поле %2, вариант %3. ").arg(i).arg(k).arg(variant).repeated(2);
    }
}
