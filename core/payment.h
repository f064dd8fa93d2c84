#pragma once
#include <QString>

#include <array>

#include "core/fields.h"

// Everything the form is filled from, taken at the moment of drawing.
struct PaymentInput {
    std::array<QString, fields::Count> values; // value column of the entry grid, rows 0..17
    QString fontName = QStringLiteral("Arial");
    QString sizeText = QStringLiteral("10");
    bool logo = true;
    bool qr = false; // the payment's QR code in the left column of each half
};
