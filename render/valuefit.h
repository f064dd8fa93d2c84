#pragma once
// How a value is set in its room on the form: its size, how much it is
// narrowed and on how many lines, worked out in millimetres from the font's
// own measures, the same on every device. A value is legible when its
// glyphs are at least MinLegiblePoints tall (the font's em) and narrowed to
// no less than MinValueStretch of their width.

#include <QString>
#include <QStringList>

inline constexpr double MinLegiblePoints = 6;
inline constexpr double MinValueStretch = 0.8;
// What the ink of a value keeps clear of the line, value and label above
// and beside it, in millimetres.
inline constexpr double Hairline = 0.1;

// A value's room in millimetres: from x1 to x2, from roomTop down to
// bottom, where the cell of its last line ends.
struct FitRoom {
    double x1, x2;
    double bottom;
    double roomTop;
    bool operator==(const FitRoom &) const = default;
};

struct ValueFit {
    double size = 0; // the value size drawn at: a cell of size / 2.5 mm
    double stretch = 1;
    QStringList lines; // one, or two split at a space
    bool legible = true;
    int characters = 0;        // of the value
    int legibleCharacters = 0; // about as many as would be legible here
};

// The largest size from n down at which the value is legible, on one line
// or on two within its room, preferring one line; when none is, the
// smallest legible size (or n when smaller), on the lines the room allows,
// as narrow as it takes. Kept for the last few thousand values: the
// preview asks again at every key. UI thread only.
const ValueFit &FitValue(const QString &family, const QString &text, const FitRoom &room, int n);

// The width in millimetres of a text in a font whose cell is cellMm tall.
double TextWidthMm(const QString &family, const QString &text, double cellMm);

// True when the family draws every character the form prints with its own
// glyphs: Cyrillic letters, digits and the marks of the values.
bool CanPrintForm(const QString &family);
