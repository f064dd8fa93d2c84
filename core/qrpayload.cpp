#include "core/qrpayload.h"

#include <QList>

#include <algorithm>

#include "core/amount.h"

namespace {

// A bank's app takes at most 18 digits of kopecks.
constexpr qsizetype MaxSumDigits = 18;

struct Pair {
    const char *key;
    QString value;
};

// The amount in kopecks, digits only: "1234,5" is 123450, "100" is 10000.
// None for a malformed amount or one that cannot be paid as written.
std::optional<QString> Kopecks(const QString &amount)
{
    const AmountCheck check = SplitAmount(amount);
    if (!check.ok)
        return std::nullopt;
    if (!check.parts)
        return QString();
    // The form prints "12,345" as 345 kopecks: no sum a bank could take.
    if (check.parts->kopecks.size() > 2)
        return std::nullopt;
    QString digits = check.parts->roubles + check.parts->kopecks;
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    digits.remove(0, zeros);
    if (digits.size() > MaxSumDigits)
        return std::nullopt;
    return digits;
}

// The payer's name as last name, first name and the rest.
std::array<QString, 3> NameParts(const QString &name)
{
    std::array<QString, 3> parts;
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < name.size() && name.at(i).isSpace())
            ++i;
    };
    for (size_t part = 0; part < 2; ++part) {
        skipSpace();
        const qsizetype start = i;
        while (i < name.size() && !name.at(i).isSpace())
            ++i;
        parts[part] = name.mid(start, i - start);
    }
    skipSpace();
    parts[2] = name.mid(i).trimmed();
    return parts;
}

// "|" unless a value holds one; then the first punctuation mark no value
// holds. Keys and header are letters and digits, and "=" joins each pair.
std::optional<QChar> Separator(const QList<Pair> &pairs)
{
    const auto unused = [&](QChar c) {
        return std::none_of(pairs.begin(), pairs.end(), [c](const Pair &p) { return p.value.contains(c); });
    };
    if (unused(u'|'))
        return QChar(u'|');
    for (char16_t c = u'!'; c <= u'~'; ++c) {
        const QChar q(c);
        if (!q.isLetterOrNumber() && c != u'=' && unused(q))
            return q;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> PaymentQrPayload(const std::array<QString, fields::Count> &values)
{
    const auto value = [&](int row) { return values[size_t(row)].trimmed(); };

    const std::optional<QString> sum = Kopecks(values[fields::Amount]);
    if (!sum)
        return std::nullopt;

    QList<Pair> pairs = {
        {"Name", value(fields::Recipient)},         {"PersonalAcc", value(fields::Account)},
        {"BankName", value(fields::BankName)},      {"BIC", value(fields::Bik)},
        {"CorrespAcc", value(fields::CorrAccount)},
    };
    if (std::any_of(pairs.begin(), pairs.end(), [](const Pair &p) { return p.value.isEmpty(); }))
        return std::nullopt;

    const std::array<QString, 3> name = NameParts(value(fields::Payer));
    const Pair optional[] = {
        {"PayeeINN", value(fields::TaxInn)},
        {"KPP", value(fields::Kpp)},
        {"CBC", value(fields::Kbk)},
        {"OKTMO", value(fields::Okato)},
        {"Purpose", value(fields::PaymentName)},
        {"LastName", name[0]},
        {"FirstName", name[1]},
        {"MiddleName", name[2]},
        {"PayerAddress", value(fields::PayerAddress)},
        {"PayerINN", value(fields::PayerInn)},
        {"PersAcc", value(fields::PersonalAccount)},
        {"DrawerStatus", value(fields::Status)},
        {"Sum", *sum},
    };
    for (const Pair &p : optional)
        if (!p.value.isEmpty())
            pairs.append(p);

    const std::optional<QChar> separator = Separator(pairs);
    if (!separator)
        return std::nullopt;
    QString text = QStringLiteral("ST00012") + *separator;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            text += *separator;
        text += QLatin1String(pairs[i].key) + u'=' + pairs[i].value;
    }
    return text.toUtf8();
}
