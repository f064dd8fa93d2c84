// What the payment's QR code holds: the shared table of payments, then the
// rules one by one (required fields, the sum in kopecks, the payer's name,
// trimming, the separator).

#include <QtTest>

#include <optional>

#include "core/qrpayload.h"
#include "tests/support/qrpayments.h"

using namespace Qt::StringLiterals;

using Values = PaymentValues;

namespace {

// The five required fields in payload order, without the leading ST00011. Rows put the header in
// front and append the optional fields they expect, so a change here must be matched in
// RequiredValues.
const QString Required = u"Name=Получатель|PersonalAcc=40702810900000012345|BankName=Банк|BIC=044525225|"
                         u"CorrespAcc=30101810400000000225"_s;

Values RequiredValues()
{
    Values v;
    v[fields::Recipient] = u"Получатель"_s;
    v[fields::Account] = u"40702810900000012345"_s;
    v[fields::BankName] = u"Банк"_s;
    v[fields::Bik] = u"044525225"_s;
    v[fields::CorrAccount] = u"30101810400000000225"_s;
    return v;
}

// Takes the values by copy, so calls can nest to set two fields: the inner call fills one and the
// outer adds another. Passing {} empties a required field.
Values With(int row, const QString &value, Values v = RequiredValues())
{
    v[size_t(row)] = value;
    return v;
}

} // namespace

class TestQrPayload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void payments_data();
    void payments();
    void rules_data();
    void rules();
    void limits_data();
    void limits();
};

void TestQrPayload::payments_data() { AddQrPaymentRows(false); }

void TestQrPayload::payments()
{
    QFETCH(Values, values);
    QFETCH(QByteArray, payload);
    const std::optional<QByteArray> got = PaymentQrPayload(values);
    // An empty expected payload means no code, so presence is compared before the bytes are read.
    QCOMPARE(got.has_value(), !payload.isEmpty());
    if (got)
        QCOMPARE(*got, payload);
}

void TestQrPayload::rules_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("payload"); // empty: no code
    const auto row = [](const char *name, const Values &v, const QString &payload) {
        QTest::newRow(name) << v << payload;
    };
    // The mark right after ST00011 is the separator used through the whole payload, here the
    // default bar.
    const QString plain = u"ST00011|"_s + Required;

    // Any of the five required fields empty, or blank: no code.
    row("no recipient", With(fields::Recipient, {}), {});
    row("no account", With(fields::Account, {}), {});
    row("no bank", With(fields::BankName, {}), {});
    row("no BIC", With(fields::Bik, {}), {});
    row("no correspondent account", With(fields::CorrAccount, {}), {});
    // Trimming comes before the check for a required field, so spaces and a tab count as empty.
    row("blank recipient", With(fields::Recipient, u"  \t "_s), {});
    row("nothing at all", Values{}, {});

    // The sum in kopecks, digits only.
    row("amount 1234,5", With(fields::Amount, u"1234,5"_s), plain + u"|Sum=123450"_s);
    row("amount 1234,05", With(fields::Amount, u"1234,05"_s), plain + u"|Sum=123405"_s);
    row("amount 0,99", With(fields::Amount, u"0,99"_s), plain + u"|Sum=99"_s);
    // The sum has no leading zeros: 0 roubles 05 kopecks gives 5, not 005.
    row("amount 0,05", With(fields::Amount, u"0,05"_s), plain + u"|Sum=5"_s);
    // A missing rouble part counts as zero, and a single digit after the comma is tens of kopecks,
    // so ,5 is 50.
    row("amount ,5", With(fields::Amount, u",5"_s), plain + u"|Sum=50"_s);
    row("amount 12,", With(fields::Amount, u"12,"_s), plain + u"|Sum=1200"_s);
    // Nothing to pay is no sum: the payer types it in the bank's app.
    row("amount ,", With(fields::Amount, u","_s), plain);
    // A zero sum still gives a code, just without Sum, while a refused amount further down gives
    // no code at all.
    row("amount 0", With(fields::Amount, u"0"_s), plain);
    row("amount 000,00", With(fields::Amount, u"000,00"_s), plain);
    row("amount 007,10", With(fields::Amount, u"007,10"_s), plain + u"|Sum=710"_s);
    row("18 digits of kopecks", With(fields::Amount, u"9999999999999999,99"_s),
        plain + u"|Sum=999999999999999999"_s);
    // Seventeen nines with no comma gain two zeros for the kopecks. That makes 19 digits, one more
    // than the row above, which is still carried.
    row("19 digits of kopecks", With(fields::Amount, u"99999999999999999"_s), {});
    row("fraction of a kopeck", With(fields::Amount, u"12,345"_s), {});
    // A third digit after the comma is refused even when it is zero and would not change the sum.
    row("three zeros after the comma", With(fields::Amount, u"12,000"_s), {});
    row("malformed amount", With(fields::Amount, u"1.5"_s), {});
    // The amount is not trimmed as the recipient is, so a leading space makes it malformed.
    row("amount with a space", With(fields::Amount, u" 100"_s), {});
    row("two commas", With(fields::Amount, u"1,2,3"_s), {});

    // The payer's name: first word, second word, the rest.
    row("one word", With(fields::Payer, u"Иванов"_s), plain + u"|LastName=Иванов"_s);
    row("two words", With(fields::Payer, u"Иванов Иван"_s), plain + u"|LastName=Иванов|FirstName=Иван"_s);
    // Runs of spaces and tabs part the first two words, but inside the rest they are kept: both
    // spaces before the last word reach MiddleName.
    row("four words, spaced out", With(fields::Payer, u"  Мамедов \t Рашид  Ильхам  оглы "_s),
        plain + u"|LastName=Мамедов|FirstName=Рашид|MiddleName=Ильхам  оглы"_s);

    // Values trimmed; an optional field that is blank is left out.
    row("values trimmed",
        With(fields::Kbk, u"\t18210601020031000110  "_s, With(fields::Recipient, u" Получатель "_s)),
        plain + u"|CBC=18210601020031000110"_s);
    row("blank optional field", With(fields::PayerInn, u"   "_s), plain);
    // Rows that the code does not carry.
    row("tax short name and date", With(fields::Date, u"01.02.2010"_s, With(fields::TaxShortName, u"ИФНС"_s)),
        plain);

    // The separator: "|" unless a value holds it, then the first free mark.
    row("bar and exclamation mark", With(fields::PaymentName, u"Пени | штраф!"_s),
        u"ST00011\"Name=Получатель\"PersonalAcc=40702810900000012345\"BankName=Банк\"BIC=044525225\""
        u"CorrespAcc=30101810400000000225\"Purpose=Пени | штраф!"_s);
    // Gathers the 32 printable ASCII marks that are neither letters nor digits, the bar among
    // them. With all of them in one value no separator is left, so there is no code.
    QString every;
    for (char16_t c = u'!'; c <= u'~'; ++c)
        if (!QChar(c).isLetterOrNumber())
            every += QChar(c);
    row("every mark taken", With(fields::PaymentName, every), {});
    // With # free again it is the only choice left. Swapping the bars in Required for it gives the
    // expected text, since no value there holds a bar.
    every.remove(u'#');
    row("all but one mark taken", With(fields::PaymentName, every),
        u"ST00011#"_s + QString(Required).replace(u'|', u'#') + u"#Purpose="_s + every);
}

void TestQrPayload::rules()
{
    QFETCH(Values, values);
    QFETCH(QString, payload);
    const std::optional<QByteArray> got = PaymentQrPayload(values);
    QCOMPARE(got.has_value(), !payload.isEmpty());
    if (got)
        QCOMPARE(QrPayloadText(*got), payload);
}

void TestQrPayload::limits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("carried");
    // The limit counts whole characters, not UTF-16 units. In the row with the cut after a pair,
    // one emoji and 44 letters are 46 units but 45 characters, so they just fill BankName and only
    // the second emoji is dropped.
    const struct {
        int row;
        const char *key;
        int limit;
        char16_t fill;
    } fieldsCut[] = {
        {fields::Recipient, "Name", 160, u'ж'},   {fields::Account, "PersonalAcc", 20, u'1'},
        {fields::BankName, "BankName", 45, u'ж'}, {fields::Bik, "BIC", 9, u'1'},
        {fields::CorrAccount, "CorrespAcc", 20, u'1'}, {fields::TaxInn, "PayeeINN", 12, u'1'},
        {fields::Kpp, "KPP", 9, u'1'},            {fields::Kbk, "CBC", 20, u'1'},
        {fields::Okato, "OKTMO", 11, u'1'},       {fields::PaymentName, "Purpose", 210, u'ж'},
        {fields::PayerInn, "PayerINN", 12, u'1'}, {fields::Status, "DrawerStatus", 2, u'1'},
    };
    for (const auto &f : fieldsCut) {
        const QString atLimit(f.limit, QChar(f.fill));
        const QString key = QString::fromLatin1(f.key);
        QTest::addRow("%s at %d", f.key, f.limit) << f.row << key << atLimit << atLimit;
        // The extra character differs from both fills, so a cut that kept the end of the value
        // instead of its beginning would show.
        QTest::addRow("%s over it", f.key) << f.row << key << atLimit + u'9' << atLimit;
        QTest::addRow("%s far over it", f.key)
            << f.row << key << atLimit + QString(500, QChar(f.fill)) << atLimit;
    }
    // Cut at a space: the space is not carried.
    QTest::newRow("a cut ending in a space")
        << int(fields::BankName) << u"BankName"_s << QString(44, u'ж') + u" банк"_s << QString(44, u'ж');
    // Never half a surrogate pair.
    QTest::newRow("a cut after a pair") << int(fields::BankName) << u"BankName"_s
                                        << u"😀"_s + QString(44, u'ж') + u"😀"_s << u"😀"_s + QString(44, u'ж');
    // The standard sets no maximum for the payer's address.
    const QString address(600, u'ж');
    QTest::newRow("a long address, whole") << int(fields::PayerAddress) << u"PayerAddress"_s << address
                                           << address;
}

void TestQrPayload::limits()
{
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, carried);
    // The other required fields stay filled, so a long value must be cut and must not cost the
    // payment its code.
    const std::optional<QByteArray> got = PaymentQrPayload(With(row, value));
    QVERIFY(got);
    // Collects every value under the key, so the comparison with a one-element list also fails
    // when the key is missing or repeated. Splitting at the bar works because no value in this
    // table holds one.
    QStringList found;
    for (const QString &pair : QrPayloadText(*got).split(u'|'))
        if (pair.startsWith(key + u'='))
            found << pair.mid(key.size() + 1);
    QCOMPARE(found, QStringList{carried});
}

QTEST_GUILESS_MAIN(TestQrPayload)
#include "tst_qrpayload.moc"
