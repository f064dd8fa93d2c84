#pragma once
// The payment's QR code: its modules, encoded once per payload, and how
// they become whole pixels of a picture.

#include <QByteArray>
#include <QImage>
#include <QPainterPath>

// Modules a quiet zone is wide on each side.
inline constexpr int QrQuietZone = 4;

struct QrModules {
    int count = 0;     // modules a side, the quiet zone included; 0: no code
    int version = 0;   // 1 to 40
    QImage picture;    // one pixel a module, black on white
    QPainterPath dark; // the black modules, one unit a module, each row's runs as one square each
};

// The code of the payload at error correction level M; count 0 when the
// payload is too long for a QR code. The last payload's code is kept: the
// preview redraws the same payment at every key. UI thread only.
const QrModules &QrCodeModules(const QByteArray &payload);

// The code on a picture side × side pixels large: every module the same
// whole number of pixels, as many as fit, the pixels left over added to the
// quiet zone. Decoders misread a code whose modules differ by a pixel, so
// the modules are not stretched to the last pixel. Null when side is less
// than a pixel a module, or there is no code. The last picture is kept. UI
// thread only.
QImage QrCodePicture(const QByteArray &payload, int side);

// The code alone as an SVG picture: one path of exact squares on a white
// square, the quiet zone included, each module moduleMm wide.
QByteArray QrCodeSvg(const QrModules &code, double moduleMm);
