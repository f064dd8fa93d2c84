#include "core/qrpayload.h"

#include <QList>

#include <algorithm>

#include "core/amount.h"
#include "core/characters.h"
#include "core/cp1251.h"

namespace {

// A bank's app takes at most 18 digits of kopecks.
constexpr qsizetype MaxSumDigits = 18;

struct Pair {
    const char *key;
    QString value;
};

struct Limit {
    int row;
    int chars;
};
// ГОСТ Р 56042-2014's maximum lengths of the fields the form fills.
constexpr Limit Limits[] = {
    {fields::Recipient, 160},  {fields::Account, 20},      {fields::BankName, 45}, {fields::Bik, 9},
    {fields::CorrAccount, 20}, {fields::TaxInn, 12},       {fields::Kpp, 9},       {fields::Kbk, 20},
    {fields::Okato, 11},       {fields::PaymentName, 210}, {fields::PayerInn, 12}, {fields::Status, 2},
};

constexpr int RequiredRows[] = {fields::Recipient, fields::Account, fields::BankName, fields::Bik,
                                fields::CorrAccount};
constexpr const char *RequiredKeys[] = {"Name", "PersonalAcc", "BankName", "BIC", "CorrespAcc"};

// The amount in kopecks, digits only: "1234,5" is 123450, "100" is 10000;
// empty for an empty or zero amount, which the code leaves to the payer.
// None for a malformed amount or one too long to pay.
std::optional<QString> Kopecks(const QString &amount)
{
    const AmountCheck check = SplitAmount(amount);
    if (!check.ok)
        return std::nullopt;
    if (!check.parts)
        return QString();
    QString digits = check.parts->roubles + check.parts->kopecks;
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    digits.remove(0, zeros);
    if (digits == u"0")
        return QString();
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

int QrFieldLimit(int row)
{
    for (const Limit &l : Limits)
        if (l.row == row)
            return l.chars;
    return 0;
}

QStringList MissingQrFields(const std::array<QString, fields::Count> &values)
{
    QStringList keys;
    for (size_t i = 0; i < std::size(RequiredRows); ++i)
        if (values[size_t(RequiredRows[i])].trimmed().isEmpty())
            keys << QLatin1String(RequiredKeys[i]);
    return keys;
}

bool QrAmountPayable(const QString &amount) { return Kopecks(amount).has_value(); }

std::optional<QByteArray> PaymentQrPayload(const std::array<QString, fields::Count> &values)
{
    // A cut may end at a space: trimmed again after it.
    const auto value = [&](int row) {
        const QString v = values[size_t(row)].trimmed();
        const int limit = QrFieldLimit(row);
        return limit > 0 ? FirstCharacters(v, limit).trimmed() : v;
    };

    const std::optional<QString> sum = Kopecks(values[fields::Amount]);
    if (!sum)
        return std::nullopt;

    if (!MissingQrFields(values).isEmpty())
        return std::nullopt;
    QList<Pair> pairs;
    for (size_t i = 0; i < std::size(RequiredRows); ++i)
        pairs.append({RequiredKeys[i], value(RequiredRows[i])});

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
    QString text;
    for (const Pair &p : pairs)
        text += *separator + QLatin1String(p.key) + u'=' + p.value;
    // One byte a Cyrillic letter where the code page holds every character:
    // a code about half the size, which cheap scanners still read.
    if (InCp1251(text))
        return QByteArrayLiteral("ST00011") + EncodeCp1251(text);
    return QByteArrayLiteral("ST00012") + text.toUtf8();
}

bool InCp1251(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == u'?' || Cp1251Byte(c.unicode()) != '?'; });
}

QString QrPayloadText(const QByteArray &payload)
{
    if (payload.startsWith("ST00011"))
        return DecodeCp1251(payload);
    return QString::fromUtf8(payload);
}
