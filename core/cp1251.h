#pragma once
// Windows-1251, the journal's code page, from a fixed table: the same bytes on
// every system, with or without a converter library behind QStringDecoder.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The character a byte stands for. Every byte has one: 0x98, which the code
// page leaves unused, stands for U+0098, so that it comes back as it went.
char16_t Cp1251Char(unsigned char byte);

// The byte for a character, or "?" where the code page has none.
unsigned char Cp1251Byte(char16_t c);

QString DecodeCp1251(QByteArrayView bytes);

// A character outside the code page becomes one "?", a surrogate pair too.
QByteArray EncodeCp1251(QStringView text);
// The same into out, which has room for text.size() bytes; returns the end.
char *EncodeCp1251(QStringView text, char *out);
