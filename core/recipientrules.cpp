#include "core/recipientrules.h"

#include <QStringList>

namespace {

constexpr int Day(int year, int month, int day) { return year * 10000 + month * 100 + day; }

// One value a payment to `account` must carry from `from` (a Day) on; a later
// rule for the same row and condition takes its place from its own day.
struct RecipientRule {
    std::string_view account;
    int from;
    int row;
    std::string_view accepted; // the values accepted, "|" between; "*": any but empty
    std::string_view reason;   // empty: a detail «Реквизиты ЕНП» fills in and nobody checks
    int whenRow = -1;          // the rule holds only while this row holds whenValue
    std::string_view whenValue = {};
};

using namespace fields;
constexpr std::string_view Enp = EnpAccount;

// clang-format off
constexpr RecipientRule Rules[] = {
    // The single tax payment from its start on 01.01.2023 (Federal Law
    // 263-FZ): ФНС России, nalog.gov.ru, «Реквизиты для перечисления единого
    // налогового платежа»; the account is the Federal Treasury's single
    // treasury account at УФК по Тульской области (roskazna.gov.ru).
    {Enp, Day(2023, 1, 1), Recipient, "Казначейство России (ФНС России)",
     "получатель ЕНП — Казначейство России (ФНС России)"},
    {Enp, Day(2023, 1, 1), Kpp, "770801001", "КПП получателя ЕНП до 05.12.2025 — 770801001"},
    {Enp, Day(2023, 1, 1), TaxInn, "7727406020", "ИНН получателя ЕНП — 7727406020"},
    {Enp, Day(2023, 1, 1), TaxShortName, "ФНС России", ""},
    {Enp, Day(2023, 1, 1), Okato, "0", ""},
    {Enp, Day(2023, 1, 1), BankName, "ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула", ""},
    {Enp, Day(2023, 1, 1), Bik, "017003983", "БИК для ЕНП — 017003983"},
    {Enp, Day(2023, 1, 1), CorrAccount, "40102810445370000059", "корр. счёт для ЕНП — 40102810445370000059"},
    {Enp, Day(2023, 1, 1), PaymentName, "Единый налоговый платеж", ""},
    {Enp, Day(2023, 1, 1), Kbk, "18201061201010000510", "КБК ЕНП — 18201061201010000510"},
    // ФНС России, same page: the payer's status, 01 for organisations and 13
    // for individuals, who then give their INN.
    {Enp, Day(2023, 1, 1), Status, "01|13", "статус плательщика ЕНП — 01 или 13 (физ. лицо — 13)"},
    {Enp, Day(2023, 1, 1), PayerInn, "*", "для статуса 13 нужен ИНН плательщика", Status, "13"},
    // ФНС России, nalog.gov.ru: the inspectorate that manages the single tax
    // account moved; the recipient's KPP from 05.12.2025.
    {Enp, Day(2025, 12, 5), Kpp, "770701001", "КПП получателя ЕНП с 05.12.2025 — 770701001"},
};
// clang-format on

int DayOf(QDate date) { return Day(date.year(), date.month(), date.day()); }

bool SameSubject(const RecipientRule &a, const RecipientRule &b)
{
    return a.account == b.account && a.row == b.row && a.whenRow == b.whenRow && a.whenValue == b.whenValue;
}

// The rules that hold on `day` for a payment to `account`: of each subject,
// the latest that has begun.
QList<const RecipientRule *> RulesInForce(const QString &account, int day)
{
    QList<const RecipientRule *> out;
    for (const RecipientRule &r : Rules) {
        if (Text(r.account) != account || r.from > day)
            continue;
        bool superseded = false;
        for (const RecipientRule &later : Rules)
            if (&later != &r && SameSubject(later, r) && later.from > r.from && later.from <= day)
                superseded = true;
        if (!superseded)
            out.append(&r);
    }
    return out;
}

} // namespace

QList<RuleVerdict> RecipientRuleVerdicts(const std::array<QString, fields::Count> &values, QDate date)
{
    QList<RuleVerdict> out;
    const auto value = [&](int row) { return values[size_t(row)].simplified(); };
    for (const RecipientRule *r : RulesInForce(value(Account), DayOf(date))) {
        if (r->reason.empty())
            continue;
        if (r->whenRow >= 0 && value(r->whenRow) != Text(r->whenValue))
            continue;
        const QString v = value(r->row);
        if (r->accepted == "*") {
            if (v.isEmpty())
                out.append({r->row, Text(r->reason)});
            continue;
        }
        const bool accepted = Text(r->accepted).split(u'|').contains(v);
        out.append({r->row, accepted ? QString() : Text(r->reason)});
    }
    return out;
}

std::array<QString, fields::Count> EnpDetails(QDate date)
{
    std::array<QString, fields::Count> out;
    for (const RecipientRule *r : RulesInForce(Text(Enp), DayOf(date)))
        if (r->row <= Kbk && r->whenRow < 0)
            out[size_t(r->row)] = Text(r->accepted);
    out[Account] = Text(Enp);
    return out;
}
