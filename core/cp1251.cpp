/*
 * Converts text between UTF-16 and Windows-1251 through one 128-entry table for the upper half.
 * Decoding indexes that table directly, while encoding uses a reverse table of 65536 bytes,
 * derived from it on first use and then shared by both encoders and the single-character lookup.
 * Decoding gives one UTF-16 unit per byte; encoding gives at most one byte per unit.
 */
#include "core/cp1251.h"

#include <array>

namespace {

// The upper half; the lower half is ASCII.
constexpr std::array<char16_t, 128> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Every UTF-16 unit's byte, built once: a journal of 1000 entries encodes in
// one pass over its characters.
const std::array<unsigned char, 0x10000> &Bytes()
{
    static const std::array<unsigned char, 0x10000> bytes = [] {
        std::array<unsigned char, 0x10000> t{};
        // Must come before the loops below, which overwrite only the units the code page has; the
        // rest, U+0080 or a lone surrogate for example, stay "?".
        t.fill('?');
        for (unsigned b = 0; b < 0x80; ++b)
            t[b] = static_cast<unsigned char>(b);
        // Inverts UpperHalf: its index 0x40 holds U+0410, so t[0x0410] becomes 0xC0.
        for (unsigned b = 0; b < UpperHalf.size(); ++b)
            t[UpperHalf[b]] = static_cast<unsigned char>(0x80 + b);
        return t;
    }();
    return bytes;
}

} // namespace

char16_t Cp1251Char(unsigned char byte) { return byte < 0x80 ? char16_t(byte) : UpperHalf[byte - 0x80u]; }

unsigned char Cp1251Byte(char16_t c) { return Bytes()[c]; }

QString DecodeCp1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char b : bytes)
        *out++ = Cp1251Char(static_cast<unsigned char>(b));
    return text;
}

char *EncodeCp1251(QStringView text, char *out)
{
    const auto &bytes = Bytes();
    const char16_t *c = text.utf16();
    const char16_t *const end = c + text.size();
    while (c != end) {
        const char16_t u = *c++;
        *out++ = char(bytes[u]);
        // The high surrogate has already given its "?", so its low half is skipped; testing the
        // end first keeps a trailing high surrogate from reading past the text.
        if (c != end && QChar::isHighSurrogate(u) && QChar::isLowSurrogate(*c))
            ++c;
    }
    return out;
}

QByteArray EncodeCp1251(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // A surrogate pair takes two units but one byte, so the buffer may be too long: "A" and one
    // pair reserve 3 bytes and keep 2.
    out.truncate(EncodeCp1251(text, out.data()) - out.constData());
    return out;
}
