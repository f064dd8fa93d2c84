#pragma once
// The amount as typed: roubles, optionally a comma and the kopecks.

#include <QString>

#include <optional>

// What every refusal of a malformed amount says.
inline const QString AmountMessage = QStringLiteral("Неверный формат суммы");

struct AmountParts {
    QString roubles;
    QString kopecks;
};
// Empty amount: an empty optional inside ok; malformed: ok == false.
// More than two digits after the comma is malformed too: "12,345" has no
// kopecks to print, and "12,000" may have been meant as twelve thousand.
struct AmountCheck {
    bool ok = true;
    bool extraDigits = false; // malformed only by the digits after the comma
    std::optional<AmountParts> parts; // none for an empty amount
};
AmountCheck SplitAmount(const QString &amount);
