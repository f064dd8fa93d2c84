#pragma once
// Recipients whose details are the same for every payer, the single tax
// payment's first: the values a payment to them must carry, each from the day
// it holds, so that a payment is judged by the rules of its own date.

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

#include "core/checks.h"
#include "core/fields.h"

// The Treasury account of the single tax payment (ЕНП).
inline constexpr std::string_view EnpAccount = "03100643000000018500";

// A row's verdict by the recipient's rules: nothing to say, accepted as one
// of the fixed values (an empty reason), or a reason.
struct RuleVerdict {
    int row = 0;
    std::optional<QString> reason;
};

// The verdicts of the rules that hold for a payment to its recipient on
// `date`; none when the account is no such recipient's.
QList<RuleVerdict> RecipientRuleVerdicts(const std::array<QString, fields::Count> &values, QDate date);

// The single tax payment's recipient rows (0 to 10) as they are to be filled
// for a payment on `date`; the payer's rows, the amount and the date empty.
std::array<QString, fields::Count> EnpDetails(QDate date);
