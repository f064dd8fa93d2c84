#pragma once
// The payment's QR code as a picture, and its place in a square of the form.

#include <QByteArray>
#include <QImage>
#include <QRect>

#include "render/canvas.h"

// Modules a quiet zone is wide on each side.
inline constexpr int QrQuietZone = 4;

// The code of the payload at error correction level M, one pixel a module,
// black on white, with its white quiet zone. Null when the payload is too
// long for a QR code. The last payload's code is kept: the preview redraws
// the same payment at every key. UI thread only.
QImage QrCodePicture(const QByteArray &payload);

// Draws the picture centred in the square (device pixels), each module the
// largest whole number of pixels that lets the code fit; nothing when not
// even one pixel a module fits.
void DrawQrCode(Canvas &canvas, const QRect &square, const QImage &code);
