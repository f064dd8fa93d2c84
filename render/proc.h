#pragma once
// The drawing module: the form in millimetres, turned into device pixels.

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

void DrawMakerMark(Canvas &canvas, int left, int top, double scale);

// Draws the whole filled form. Returns false when the amount is malformed:
// its boxes are then left blank, and the caller says so once it has finished
// painting (AmountMessage).
bool DrawPaymentForm(Canvas &canvas, const PaymentInput &input, int left, int top, double scale);

// True when a picture of pixels at this scale leaves out the payment's QR
// code that input asks for, because its 34 mm square cannot give every
// module a pixel. A page of vectors always has room.
bool QrCodeLacksPixels(const PaymentInput &input, double scale);
