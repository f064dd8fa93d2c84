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
struct AmountCheck {
    bool ok = true;
    std::optional<AmountParts> parts; // none for an empty amount
};
AmountCheck SplitAmount(const QString &amount);
