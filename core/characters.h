#pragma once
// Lengths of texts as a reader counts them: a character outside the Basic
// Multilingual Plane (a surrogate pair) is one character, never split.

#include <QString>

qsizetype CharacterCount(const QString &text);

// The first n characters of text; text itself when it has no more.
QString FirstCharacters(const QString &text, qsizetype n);
