#pragma once
// Characters as a reader counts them: a character outside the Basic
// Multilingual Plane (a surrogate pair) is one character, never split.

#include <QString>

// 0 to 9 alone: QChar::isDigit() also takes the digits of other scripts,
// which no number, code or amount of the form may hold.
inline bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

qsizetype CharacterCount(const QString &text);

// The first n characters of text; text itself when it has no more.
QString FirstCharacters(const QString &text, qsizetype n);
