#pragma once
// The payment as a bank's app reads it from a QR code (ГОСТ Р 56042-2014,
// format "ST0001", UTF-8): what the code on the form holds.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

#include "core/fields.h"

// "ST00012|Name=...|PersonalAcc=...|BankName=...|BIC=...|CorrespAcc=..."
// followed by the filled optional fields; values trimmed. None when the
// recipient, account, bank, BIC or correspondent account is empty, or when
// the amount is malformed or no payable sum in kopecks (a fraction of a
// kopeck, more than 18 digits).
std::optional<QByteArray> PaymentQrPayload(const std::array<QString, fields::Count> &values);
