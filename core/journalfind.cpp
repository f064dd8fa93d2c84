/*
 * Walks the used slots once in a circle, comparing both sides as folded by SearchFold.
 */
#include "core/journalfind.h"

QString SearchFold(const QString &text)
{
    QString folded = text.toLower();
    // Lowercasing came first, so this one replacement covers "Ё" too.
    folded.replace(QChar(0x0451), QChar(0x0435)); // ё → е
    return folded;
}

std::optional<EntryMatch> FindEntry(const JournalTable &table, const QString &text, int from, int step)
{
    const int count = EntryCount(table);
    if (text.isEmpty() || count == 0)
        return std::nullopt;
    const QString wanted = SearchFold(text);
    const int direction = step < 0 ? -1 : 1;
    for (int n = 0; n < count; ++n) {
        // Adding count lifts a negative remainder into range: from 0 going back with count 5, n =
        // 1 gives -1, then slot 4.
        const int slot = ((from + direction * n) % count + count) % count;
        const JournalEntry &e = table[size_t(slot)];
        for (int c = 0; c < JournalEntryStrings; ++c)
            if (SearchFold(e.s[size_t(c)]).contains(wanted))
                return EntryMatch{slot, c};
    }
    return std::nullopt;
}
