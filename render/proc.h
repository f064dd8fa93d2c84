#pragma once
// The drawing module: the form in millimetres, turned into device pixels.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/amount.h"
#include "core/payment.h"
#include "render/canvas.h"

// Line-width factor of the device being drawn on (1, 2, 4 or 6); 0 until set.
extern std::uint8_t PenFactor;

void SetPenFactor(int dotsPerInch);

// Text positions, font heights, the frame's far corner, the logo and the mark.
int CeilPx(double product);
// Straight lines: nearest integer, a half goes to the even one.
int LinePx(double product);

void DrawCaption(Canvas &canvas, const QString &text, const QString &mode, float x1, float x2, float y1,
                 float y2, double scale, int left, int top);

// A value's place, in millimetres: its underline from x1 to x2 at lineY, and
// the top it may rise to (the bottom of what is printed above it).
struct ValueBox {
    float x1, x2;
    double lineY;
    double roomTop;
};

// Draws a value standing on its underline in the value font `family` of
// size n. A value that fits is centred on its line; one that does not is
// narrowed, drawn smaller or on two lines within the room, as FitValue sets
// it; it never leaves its box. Leaves the font height (for n) and stretch
// as it found them.
void DrawValue(Canvas &canvas, const QString &family, const QString &text, const ValueBox &box, int n,
               double scale, int left, int top);

// A value the form cannot print legibly, in one half or both: its row, its
// characters and about how many its room holds legibly.
struct IllegibleValue {
    int row;
    int characters;
    int legibleCharacters;
};
QList<IllegibleValue> IllegibleValues(const PaymentInput &input);
// «на бланке не поместится разборчиво: N знаков, помещается около M»
QString IllegibleReason(const IllegibleValue &v);

void DrawMakerMark(Canvas &canvas, int left, int top, double scale);

// Draws the whole filled form. Returns false when the amount is malformed:
// its boxes are then left blank, and the caller says so once it has finished
// painting (AmountMessage).
bool DrawPaymentForm(Canvas &canvas, const PaymentInput &input, int left, int top, double scale);

// True when a picture of pixels at this scale leaves out the payment's QR
// code that input asks for, because its 34 mm square cannot give every
// module a pixel. A page of vectors always has room.
bool QrCodeLacksPixels(const PaymentInput &input, double scale);

// The side of one module of a code of `count` modules (its quiet zone
// included) on a printed page, in millimetres: whole steps of 1/300 inch
// within the 34 mm square.
double QrModuleMm(int count);
