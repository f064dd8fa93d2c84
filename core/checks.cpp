#include "core/checks.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <span>

#include "core/amount.h"
#include "core/characters.h"
#include "core/qrpayload.h"
#include "core/recipientrules.h"

namespace {

bool AllDigits(const QString &s) { return std::all_of(s.begin(), s.end(), IsAsciiDigit); }

int DigitAt(const QString &s, qsizetype i) { return s.at(i).unicode() - u'0'; }

// Sum of each digit times its weight, the weights repeated as far as needed.
int Weighted(const QString &digits, std::span<const int> weights)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += DigitAt(digits, i) * weights[size_t(i) % weights.size()];
    return sum;
}

// An INN's check digit over the digits before it.
bool InnDigitHolds(const QString &inn, qsizetype at, std::span<const int> weights)
{
    return Weighted(inn.left(at), weights) % 11 % 10 == DigitAt(inn, at);
}

constexpr int Inn10Weights[] = {2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr int Inn11Weights[] = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr int Inn12Weights[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr int AccountWeights[] = {7, 1, 3};

// Digits only, in one of the lengths allowed; else what is wrong.
QString DigitsReason(const QString &value, const QString &name, std::initializer_list<qsizetype> lengths,
                     const QString &lengthText)
{
    if (!AllDigits(value))
        return name + QStringLiteral(": допустимы только цифры");
    if (std::find(lengths.begin(), lengths.end(), value.size()) == lengths.end())
        return name + QStringLiteral(": нужно ") + lengthText;
    return {};
}

QString InnReason(const QString &inn, bool personAllowed)
{
    const QString shape =
        personAllowed ? DigitsReason(inn, QStringLiteral("ИНН"), {10, 12}, QStringLiteral("10 или 12 цифр"))
                      : DigitsReason(inn, QStringLiteral("ИНН"), {10}, QStringLiteral("10 цифр"));
    if (!shape.isEmpty())
        return shape;
    const bool holds = inn.size() == 10
                           ? InnDigitHolds(inn, 9, Inn10Weights)
                           : InnDigitHolds(inn, 10, Inn11Weights) && InnDigitHolds(inn, 11, Inn12Weights);
    return holds ? QString() : QStringLiteral("ИНН: неверная контрольная цифра");
}

QString KppReason(const QString &kpp)
{
    if (kpp.size() != 9)
        return QStringLiteral("КПП: нужно 9 знаков");
    for (qsizetype i = 0; i < kpp.size(); ++i) {
        const QChar c = kpp.at(i);
        const bool reasonCode = i == 4 || i == 5; // digits or capital Latin letters
        if (!IsAsciiDigit(c) && !(reasonCode && c >= u'A' && c <= u'Z'))
            return QStringLiteral("КПП: 4 цифры, 2 цифры или буквы A–Z, 3 цифры");
    }
    return {};
}

QString BikReason(const QString &bik)
{
    const QString shape = DigitsReason(bik, QStringLiteral("БИК"), {9}, QStringLiteral("9 цифр"));
    if (!shape.isEmpty())
        return shape;
    return bik.startsWith(u'0') ? QString() : QStringLiteral("БИК: должен начинаться с 0");
}

// The Bank of Russia's control key: the account with the three digits of the
// unit that keeps it, over the weights 7, 1, 3.
QString AccountReason(const QString &account, const QString &bik, bool correspondent)
{
    const QString shape = DigitsReason(account, QStringLiteral("счёт"), {20}, QStringLiteral("20 цифр"));
    if (!shape.isEmpty())
        return shape;
    // Treasury accounts carry no key of this kind.
    if (account.startsWith(QStringLiteral("03")))
        return {};
    if (bik.isEmpty() || !BikReason(bik).isEmpty())
        return {};
    // A bank's own accounts go with the BIK's last three digits. Correspondent
    // accounts, and accounts kept by the Bank of Russia itself (whose units'
    // BIKs end below 050, and the single treasury accounts 40102), go with
    // "0" and the BIK's 5th and 6th digits.
    const bool bankOfRussia =
        bik.mid(6) < QStringLiteral("050") || account.startsWith(QStringLiteral("40102"));
    const QString unit = correspondent || bankOfRussia ? u'0' + bik.mid(4, 2) : bik.mid(6);
    return Weighted(unit + account, AccountWeights) % 10 == 0 ? QString()
                                                              : QStringLiteral("счёт не сходится с БИК");
}

QString KbkReason(const QString &kbk)
{
    const QString shape = DigitsReason(kbk, QStringLiteral("КБК"), {20}, QStringLiteral("20 цифр"));
    if (!shape.isEmpty())
        return shape;
    return kbk.count(u'0') == kbk.size() ? QStringLiteral("КБК: одни нули") : QString();
}

QString StatusReason(const QString &status)
{
    if (status.isEmpty())
        return QStringLiteral("не указан");
    for (const fields::StatusItem &item : fields::StatusItems)
        if (!item.code.empty() && fields::Text(item.code) == status)
            return {};
    return QStringLiteral("статус: нет такого кода");
}

QString AmountReason(const QString &amount)
{
    const AmountCheck check = SplitAmount(amount);
    if (check.extraDigits)
        return AmountMessage + QStringLiteral(": больше двух цифр после запятой");
    if (!check.ok)
        return AmountMessage;
    const bool zero = check.parts && check.parts->roubles == u"0" && check.parts->kopecks == u"00";
    return zero ? QStringLiteral("сумма должна быть больше нуля") : QString();
}

// 8 or 11 digits; "0" where a payment has no territory code.
QString OkatoReason(const QString &okato)
{
    if (okato == u"0")
        return {};
    return DigitsReason(okato, QStringLiteral("ОКАТО"), {8, 11}, QStringLiteral("8 или 11 цифр"));
}

// The date pattern as a user reads it: "дд.мм.гггг".
QString ReadablePattern(QString pattern)
{
    return pattern.replace(u'd', u'д').replace(u'M', u'м').replace(u'y', u'г');
}

// Digits where the pattern has its fields, the separators as they are: the
// shape of a date, whether or not that day exists.
bool HasDateShape(const QString &text, const QString &pattern)
{
    QString re;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == c)
            ++run;
        if (c == u'd' || c == u'M' || c == u'y')
            re += run == 1 ? QStringLiteral("\\d{1,2}") : QStringLiteral("\\d{%1}").arg(run);
        else
            re += QRegularExpression::escape(pattern.mid(i, run));
        i += run;
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(re)).match(text).hasMatch();
}

// The form's label asks for this whatever the system writes.
const QString LabelDatePattern = QStringLiteral("dd.MM.yyyy");

// The payment's date as either pattern reads it; invalid when neither does.
QDate PaymentDate(const QString &date, const QString &pattern)
{
    for (const QString &p : {LabelDatePattern, pattern})
        if (const QDate d = QLocale::c().toDate(date, p); d.isValid())
            return d;
    return {};
}

QString DateReason(const QString &date, const QString &pattern)
{
    QStringList patterns{LabelDatePattern};
    if (pattern != LabelDatePattern)
        patterns << pattern;
    for (const QString &p : patterns)
        if (QLocale::c().toDate(date, p).isValid())
            return {};
    for (const QString &p : patterns)
        if (HasDateShape(date, p))
            return QStringLiteral("дата: такого дня нет");
    QStringList readable;
    for (const QString &p : patterns)
        readable << ReadablePattern(p);
    return QStringLiteral("дата: нужен формат ") + readable.join(QStringLiteral(" или "));
}

QString QrCutReason(const QString &value, int row)
{
    const int limit = QrFieldLimit(row);
    if (limit == 0 || CharacterCount(value.trimmed()) <= limit)
        return {};
    return QStringLiteral("в QR-коде будет сокращено до %1 знаков").arg(limit);
}

} // namespace

QDate PaymentDay(const QString &date, const QString &datePattern)
{
    const QDate d = PaymentDate(date, datePattern);
    return d.isValid() ? d : QDate::currentDate();
}

QList<DetailProblem> CheckPayment(const std::array<QString, fields::Count> &values,
                                  const QString &datePattern, bool qrCode)
{
    const auto value = [&](int row) -> const QString & { return values[size_t(row)]; };
    std::array<QString, fields::Count> reasons;
    for (int row = 0; row < fields::Count; ++row) {
        const QString &v = value(row);
        // Only the status is wanted whatever; an empty field is no typo.
        if (v.isEmpty() && row != fields::Status)
            continue;
        QString reason;
        switch (row) {
        case fields::Kpp:
            reason = KppReason(v);
            break;
        case fields::TaxInn:
            reason = InnReason(v, false);
            break;
        case fields::PayerInn:
            reason = InnReason(v, true);
            break;
        case fields::Okato:
            reason = OkatoReason(v);
            break;
        case fields::Bik:
            reason = BikReason(v);
            break;
        case fields::Account:
        case fields::CorrAccount:
            reason = AccountReason(v, value(fields::Bik), row == fields::CorrAccount);
            break;
        case fields::Kbk:
            reason = KbkReason(v);
            break;
        case fields::Status:
            reason = StatusReason(v);
            break;
        case fields::Amount:
            reason = AmountReason(v);
            break;
        case fields::Date:
            reason = DateReason(v, datePattern);
            break;
        default:
            break;
        }
        if (reason.isEmpty() && qrCode)
            reason = QrCutReason(v, row);
        reasons[size_t(row)] = reason;
    }
    // A recipient's fixed details say more than their shape: a value they
    // accept is right, and one they do not is wrong whatever its shape. A
    // payment with no date that reads is judged by today's rules.
    const QDate date = PaymentDay(value(fields::Date), datePattern);
    for (const RuleVerdict &v : RecipientRuleVerdicts(values, date))
        if (v.reason)
            reasons[size_t(v.row)] = *v.reason;
    QList<DetailProblem> problems;
    for (int row = 0; row < fields::Count; ++row)
        if (!reasons[size_t(row)].isEmpty())
            problems.append({row, reasons[size_t(row)]});
    return problems;
}
