#pragma once
// Reads the QR codes in a picture with two independent decoders, zbar and
// zxing-cpp, so that what the program draws is proven by code that is not
// its own.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

struct DecodedQr {
    QByteArray bytes;       // exactly as the code holds them, no charset guessing
    QPointF centre;         // in the picture's pixels
    QList<QPointF> corners; // the symbol's four corners as the decoder reports them
    QString ecLevel;        // "L", "M", "Q" or "H" (zxing-cpp only)

    // The symbol's width in pixels, the quiet zone left out: the mean of
    // its four sides.
    double width() const;
};

// Every QR code each decoder finds, top to bottom.
QList<DecodedQr> ReadWithZbar(const QImage &picture);
QList<DecodedQr> ReadWithZxing(const QImage &picture);
void SortTopToBottom(QList<DecodedQr> &codes);

// Where the form lies in a picture: pixels per millimetre and, where known,
// the top-left corner of its frame.
// The narrowest a code may come out in its square: each module a whole
// number of 1/300-inch steps leaves up to a step a module of the 34 mm
// unused (about 25 mm for a code of 65 modules with its quiet zone).
constexpr double MinCodeWidthMm = 24;

struct FormPlace {
    double scale = 0;
    std::optional<QPointF> origin;
    // The narrowest a code may be, in millimetres; 0: any.
    double minWidthMm = 0;
};

// Empty when the form carries two codes, one in each half, the receipt's
// 65 mm below the notice's, holding exactly `expected` as both decoders
// read them; else what differs. With the form's corner known, each code is
// centred in its 34 mm square of the left column. Each code is at most
// 34 mm wide, and at least form.minWidthMm.
QString PaymentCodesMismatch(const QImage &picture, const FormPlace &form, const QByteArray &expected);

// Empty when neither decoder finds any code in the picture.
QString NoCodes(const QImage &picture);
