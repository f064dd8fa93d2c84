#include "core/journalformat.h"

#include <algorithm>
#include <array>

#include "core/cp1251.h"

namespace {

constexpr char16_t BrokenBar = 0x00A6; // "¦", byte A6 in the code page

bool IsLineBreak(char16_t c)
{
    switch (c) {
    case u'\n':
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case u'\r':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// Writes a value at out as the journal keeps it; out has room for
// value.size() bytes. Only "|" and a line feed (with a CR before it) are
// changed, and a NUL byte dropped: nothing else can split a field or a line, and everything else a
// loaded value holds goes back as it came. Each of "|", CR and LF comes
// only from its own character, so they are found among the bytes.
// Returns the end.
char *EncodeValue(QStringView value, char *out)
{
    char *const end = EncodeCp1251(value, out);
    char *to = out;
    for (const char *from = out; from != end; ++from) {
        if (*from == '|') {
            *to++ = char(Cp1251Byte(BrokenBar));
        } else if (*from == '\n') {
            *to++ = ' ';
        } else if (*from == '\r' && from + 1 != end && from[1] == '\n') { // one break, one space
            *to++ = ' ';
            ++from;
        } else if (*from == '\0') {
            // A journal holds no NUL byte: an unfinished write's record begins with one.
        } else {
            *to++ = *from;
        }
    }
    return to;
}

bool HoldsOnlySeparators(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == '|'; });
}

// Whether the text begins with the field's value, whole: the text ends
// after it or goes on with the next field.
bool BeginsWithField(QByteArrayView text, QByteArrayView value)
{
    return text.startsWith(value) && (text.size() == value.size() || text[value.size()] == '|');
}

// Whether the string is the bytes decoded: the same characters, and not
// null, as no decoded string is.
bool ReadsAs(const QString &text, QByteArrayView bytes)
{
    return text.size() == bytes.size() && !text.isNull()
           && std::equal(bytes.begin(), bytes.end(), text.begin(),
                         [](char b, QChar c) { return Cp1251Char(static_cast<unsigned char>(b)) == c.unicode(); });
}

void NoteNotTaken(JournalLoadResult &r, int lineNo)
{
    ++r.linesNotTaken;
    if (r.firstLineNotTaken == 0)
        r.firstLineNotTaken = lineNo;
}

} // namespace

QString SanitizeValue(const QString &value)
{
    const bool clean = std::none_of(value.begin(), value.end(),
                                    [](QChar c) { return c == u'|' || IsLineBreak(c.unicode()); });
    if (clean)
        return value;

    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'|') {
            out += QChar(BrokenBar);
        } else if (IsLineBreak(c.unicode())) {
            out += u' ';
            if (c == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

JournalLoadResult ParseJournal(const QByteArray &bytes, JournalTable &table)
{
    JournalLoadResult r;
    // "|", CR and LF are single ASCII bytes in the code page: the lines and
    // fields are cut on the bytes and each field decoded on its own.
    const QByteArrayView text(bytes);
    const QByteArray freeMarker = FreeMarker.toLatin1();
    // The fields of the entry taken last, as bytes; each field's is replaced
    // as the next entry's is read.
    std::array<QByteArrayView, JournalEntryStrings> previous;

    int slot = 0;
    int lineNo = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype lf = text.indexOf('\n', pos);
        qsizetype stop = lf < 0 ? text.size() : lf;
        // A CR before LF belongs to the line end; so does a CR cut off at the
        // very end of the file.
        if (stop > pos && text.at(stop - 1) == '\r')
            --stop;
        const QByteArrayView line = text.sliced(pos, stop - pos);
        pos = lf < 0 ? text.size() : lf + 1;
        ++lineNo;

        if (HoldsOnlySeparators(line))
            continue;
        if (BeginsWithField(line, freeMarker))
            continue;
        if (line.size() > JournalEntryStrings && HoldsOnlySeparators(line.first(JournalEntryStrings))) {
            // 19 separators first: the 19 kept fields are empty. Written back,
            // that is a line of separators only, which the next load skips, so
            // no slot either.
            ++r.linesTooManyFields;
            NoteNotTaken(r, lineNo);
            continue;
        }
        if (slot == JournalCapacity) {
            ++r.linesPastCapacity;
            NoteNotTaken(r, lineNo);
            continue;
        }
        auto &entry = table[size_t(slot)];
        const JournalEntry *above = slot > 0 ? &table[size_t(slot - 1)] : nullptr;
        ++slot;
        qsizetype from = 0; // where the next field begins: past the line's end when none does
        size_t field = 0;
        for (; field < JournalEntryStrings && from <= line.size(); ++field) {
            const QByteArrayView rest = line.sliced(from);
            QString &kept = entry.s[field];
            // Payments repeat the payee's details: where the line goes on
            // with the previous entry's value, the field is that value,
            // found without a search, and shares that entry's string. A
            // string the slot holds already stays: a reload (the read-only
            // window follows the journal) sets none that did not change.
            if (above && BeginsWithField(rest, previous[field])) {
                if (!kept.isSharedWith(above->s[field]))
                    kept = above->s[field];
            } else {
                const qsizetype bar = rest.indexOf('|');
                previous[field] = rest.first(bar < 0 ? rest.size() : bar);
                if (!ReadsAs(kept, previous[field]))
                    kept = DecodeCp1251(previous[field]);
            }
            from += previous[field].size() + 1;
        }
        for (size_t i = field; i < JournalEntryStrings; ++i) {
            entry.s[i] = QString();
            previous[i] = {};
        }
        if (from <= line.size()) { // a 20th field
            ++r.linesTooManyFields;
            NoteNotTaken(r, lineNo);
        }
    }
    // Marked last, so that a taken slot's date is set once.
    MarkFreeFrom(table, slot);
    r.entriesLoaded = slot;
    return r;
}

QByteArray SerializeJournal(const JournalTable &table)
{
    const int count = EntryCount(table);
    // A character takes at most one byte; sanitising never lengthens a value.
    qsizetype room = 0;
    for (int slot = 0; slot < count; ++slot)
        for (const QString &value : table[size_t(slot)].s)
            room += value.size() + 1;
    QByteArray out(room + qsizetype(count) * 2, Qt::Uninitialized);
    char *at = out.data();
    for (int slot = 0; slot < count; ++slot) {
        const auto &entry = table[size_t(slot)];
        for (size_t i = 0; i < JournalEntryStrings; ++i) {
            if (i > 0)
                *at++ = '|';
            at = EncodeValue(entry.s[i], at);
        }
        *at++ = '\r';
        *at++ = '\n';
    }
    out.truncate(at - out.constData());
    return out;
}
