/*
 * Walks UTF-16 text one character at a time, taking both halves of a surrogate pair in one step,
 * so counting and cutting agree.
 */
#include "core/characters.h"

namespace {

bool PairStartsAt(const QString &text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

} // namespace

qsizetype CharacterCount(const QString &text)
{
    qsizetype chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++chars)
        if (PairStartsAt(text, i))
            ++i;
    return chars;
}

QString FirstCharacters(const QString &text, qsizetype n)
{
    qsizetype chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++chars) {
        // Tested before the next character is stepped over, so n = 0 gives an empty string.
        if (chars == n)
            return text.left(i);
        if (PairStartsAt(text, i))
            ++i;
    }
    return text;
}
