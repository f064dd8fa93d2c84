#pragma once
// The payment as a bank's app reads it from a QR code (ГОСТ Р 56042-2014,
// format "ST0001"): what the code on the form holds, in Windows-1251
// ("ST00011") when every character has a place there, else in UTF-8
// ("ST00012").

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QStringList>

#include <array>
#include <optional>

#include "core/fields.h"

// "ST00011|Name=...|PersonalAcc=...|BankName=...|BIC=...|CorrespAcc=..."
// followed by the filled optional fields; values trimmed and cut to
// QrFieldLimit characters; no Sum for an empty or zero amount. None when the
// recipient, account, bank, BIC or correspondent account is empty, or when
// the amount is malformed or more than 18 digits of kopecks.
std::optional<QByteArray> PaymentQrPayload(const std::array<QString, fields::Count> &values);

// The most characters the code carries of a row's value (the standard's
// maximum for its field); 0 where it sets none (the payer's name, address
// and personal account, the amount, the date, the tax office's short name).
int QrFieldLimit(int row);

// The keys of the required fields left empty ("Name", "BIC", ...).
QStringList MissingQrFields(const std::array<QString, fields::Count> &values);

// Whether the amount is one the code can carry: well formed and at most 18
// digits of kopecks, or empty.
bool QrAmountPayable(const QString &amount);

// True when Windows-1251 has a byte for every character of text.
bool InCp1251(QStringView text);

// The payload's text, read in the code page its header names.
QString QrPayloadText(const QByteArray &payload);
