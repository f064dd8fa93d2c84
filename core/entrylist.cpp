/*
 * Turns comma-separated text into entry numbers: each item becomes a first and last entry, is
 * checked against the journal, then expanded in order. The first bad item ends the parse with an
 * error and no entries.
 */
#include "core/entrylist.h"

#include "core/characters.h"
#include "core/journal.h"

std::optional<int> WholeNumber(const QString &text, int min, int max)
{
    // Nine digits at most keep toInt from overflowing.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (QChar c : text)
        if (!IsAsciiDigit(c))
            return std::nullopt;
    const int n = text.toInt();
    if (n < min || n > max)
        return std::nullopt;
    return n;
}

namespace {

EntryList Refused(const QString &error) { return EntryList{{}, error}; }

} // namespace

EntryList ParseEntryList(const QString &text, int count)
{
    EntryList list;
    for (const QString &raw : text.split(u',')) {
        const QString item = raw.trimmed();
        int first = 1;
        int last = count;
        if (item.compare(u"all", Qt::CaseInsensitive) == 0) {
            if (count == 0)
                return Refused(QStringLiteral("the journal holds no entries"));
        } else {
            // Searching from index 1 leaves a leading dash in the number, so "-5" is refused.
            const qsizetype dash = item.indexOf(u'-', 1);
            const auto a = WholeNumber(dash < 0 ? item : item.left(dash), 1, JournalCapacity);
            const auto b = dash < 0 ? a : WholeNumber(item.mid(dash + 1), 1, JournalCapacity);
            if (!a || !b)
                return Refused(
                    QStringLiteral("\"%1\": not an entry from 1 to %2, a range of them (\"1-10\") or \"all\"")
                        .arg(item)
                        .arg(JournalCapacity));
            first = *a;
            last = *b;
            // The first entry of the item, in its order, that the journal lacks.
            const int missing = first > count ? first : last > count ? count + 1 : 0;
            // With 5 entries, "3-8" names 6 and "8-3" names 8.
            if (missing > 0)
                return Refused(QStringLiteral("no entry %1, the journal holds %2").arg(missing).arg(count));
        }
        const int step = last >= first ? 1 : -1;
        // Checked before expanding; "10-1" counts (1 - 10) * -1 + 1 = 10 entries.
        if (list.entries.size() + (last - first) * step + 1 > EntryListLimit)
            return Refused(QStringLiteral("more than %1 pages asked for").arg(EntryListLimit));
        // The end test follows the append, so a single number is added once.
        for (int n = first;; n += step) {
            list.entries << n;
            if (n == last)
                break;
        }
    }
    return list;
}
