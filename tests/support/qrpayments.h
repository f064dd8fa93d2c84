/*
 * Builds a table that pairs the values of a payment form with the exact bytes expected in its QR
 * code. QrPayments makes the whole list anew at each call; QrPaymentNamed picks one entry from it,
 * and AddQrPaymentRows turns it into QTest data rows. The expected texts are written out by hand
 * instead of being derived from the values, so a changed value needs its text changed too. Each
 * text is written with the UTF-8 header, and the encoded helper settles which encoding and header
 * the bytes really get.
 */
#pragma once
// Payments and the exact text their QR code holds, for every test that reads
// the code back: all rows filled, only the required ones, a value holding
// "|", Cyrillic with "ё" and "№", a long address, an amount without kopecks,
// a letter outside Windows-1251, a missing required field, the single tax
// payment (a long code, its bank's name cut to the standard's 45
// characters) and the README's sample.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtTest>

#include <array>

#include "core/cp1251.h"
#include "core/fields.h"
#include "tests/support/samplepayment.h"

using PaymentValues = std::array<QString, fields::Count>;
// Makes the array known to Qt's meta-type system, which carries it as the "values" column in
// AddQrPaymentRows.
Q_DECLARE_METATYPE(PaymentValues)

struct QrPayment {
    // Both the QTest row tag and the key QrPaymentNamed searches by, so it must stay unique: a
    // second entry of the same name would never be found.
    const char *name;
    // Indexed by the constants of fields, so the position in the array decides which row of the
    // form a value belongs to.
    PaymentValues values;
    QByteArray payload; // empty: no code
    // What the code holds when the values are typed into the grid, which
    // keeps no "|" (the journal file separates its fields with it).
    QByteArray typedPayload;
};

// The last member of an entry, typedPayload, is left as {} where typing changes nothing; the loop
// at the end then copies payload into it.
inline QList<QrPayment> QrPayments()
{
    // Windows-1251 under "ST00011" when every character comes back from it,
    // else UTF-8 under "ST00012".
    const auto encoded = [](const QString &s) {
        // The text must begin with the seven characters "ST00012". They are one byte each in
        // Windows-1251, so mid(7) drops exactly the header and keeps the separator after it, be it
        // "|" or "!".
        const QByteArray single = EncodeCp1251(s);
        if (DecodeCp1251(single) == s)
            return QByteArray("ST00011") + single.mid(7);
        return s.toUtf8();
    };
    // Values by row; rows left out are empty.
    using Values = PaymentValues;
    // Fills the five rows a code cannot do without and leaves the others as they came in. The
    // cases below start from an empty set and then add or clear single rows.
    const auto required = [](Values v) {
        v[fields::Recipient] = QStringLiteral("ООО Ромашка");
        v[fields::Account] = QStringLiteral("40702810900000012345");
        v[fields::BankName] = QStringLiteral("ПАО Сбербанк");
        v[fields::Bik] = QStringLiteral("044525225");
        v[fields::CorrAccount] = QStringLiteral("30101810400000000225");
        return v;
    };
    // Has neither a header nor a separator at its ends, so a case puts "ST00012|" in front and
    // starts what it appends with "|". It must agree with the values set in required.
    const QString requiredText = QStringLiteral(
        "Name=ООО Ромашка|PersonalAcc=40702810900000012345|BankName=ПАО Сбербанк|BIC=044525225|"
        "CorrespAcc=30101810400000000225");

    QList<QrPayment> list;
    // The values stand in row order, while the text has an order of its own: the recipient's name
    // comes first and the KPP follows the INN. The fourth value and the date are not in the text
    // at all. The payer's three words become LastName, FirstName and MiddleName, and the amount
    // 1234,56 becomes Sum=123456, in kopecks.
    list.append(
        {"all rows filled",
         {
             QStringLiteral("УФК по г. Москве (ИФНС России № 28)"),
             QStringLiteral("772801001"),
             QStringLiteral("7728012345"),
             QStringLiteral("ИФНС России № 28"),
             QStringLiteral("45293566000"),
             QStringLiteral("40101810800000010041"),
             QStringLiteral("ГУ Банка России по ЦФО"),
             QStringLiteral("044525000"),
             QStringLiteral("30101810400000000225"),
             QStringLiteral("Налог на имущество физических лиц"),
             QStringLiteral("18210601020031000110"),
             QStringLiteral("Иванов Иван Иванович"),
             QStringLiteral("г. Москва, ул. Лесная, д. 5, кв. 7"),
             QStringLiteral("772812345678"),
             QStringLiteral("12345678"),
             QStringLiteral("13"),
             QStringLiteral("1234,56"),
             QStringLiteral("20.05.2010"),
         },
         encoded(QStringLiteral("ST00012|Name=УФК по г. Москве (ИФНС России № 28)|"
                                "PersonalAcc=40101810800000010041|BankName=ГУ Банка России по ЦФО|"
                                "BIC=044525000|CorrespAcc=30101810400000000225|PayeeINN=7728012345|"
                                "KPP=772801001|CBC=18210601020031000110|OKTMO=45293566000|"
                                "Purpose=Налог на имущество физических лиц|LastName=Иванов|"
                                "FirstName=Иван|MiddleName=Иванович|"
                                "PayerAddress=г. Москва, ул. Лесная, д. 5, кв. 7|PayerINN=772812345678|"
                                "PersAcc=12345678|DrawerStatus=13|Sum=123456")),
         {}});

    list.append(
        {"only the required ones", required({}), encoded(QStringLiteral("ST00012|") + requiredText), {}});

    {
        // The one case whose two payloads differ. Read straight from the values, the purpose keeps
        // its "|", so "!" separates the fields. Typed into the grid, the bar turns into "¦", no
        // value holds "|" any more, and the usual separator stays.
        Values v = required({});
        v[fields::PaymentName] = QStringLiteral("Пени | штраф");
        v[fields::Amount] = QStringLiteral("100");
        // The first punctuation mark that no value holds takes the bar's place.
        list.append(
            {"a value holding |", v,
             encoded(QStringLiteral("ST00012!Name=ООО Ромашка!PersonalAcc=40702810900000012345!"
                                    "BankName=ПАО Сбербанк!BIC=044525225!"
                                    "CorrespAcc=30101810400000000225!Purpose=Пени | штраф!Sum=10000")),
             encoded(QStringLiteral("ST00012|") + requiredText
                     + QStringLiteral("|Purpose=Пени ¦ штраф|Sum=10000"))});
    }

    {
        // The letters ё and Ё, the sign № and the quotes « » are all in Windows-1251, so encoded
        // gives this text the header ST00011 and one byte a character.
        Values v = required({});
        v[fields::Recipient] = QStringLiteral("ИП Королёв Пётр Семёнович");
        v[fields::BankName] = QStringLiteral("Банк № 1");
        v[fields::PaymentName] = QStringLiteral("Взнос № 5, ёмкость «Ёж»");
        v[fields::Payer] = QStringLiteral("Ёлкин Фёдор Артёмович");
        v[fields::PayerAddress] = QStringLiteral("ул. Зелёная, д. 3");
        list.append(
            {"Cyrillic, ё and №",
             v,
             encoded(QStringLiteral("ST00012|Name=ИП Королёв Пётр Семёнович|"
                                    "PersonalAcc=40702810900000012345|BankName=Банк № 1|BIC=044525225|"
                                    "CorrespAcc=30101810400000000225|Purpose=Взнос № 5, ёмкость «Ёж»|"
                                    "LastName=Ёлкин|FirstName=Фёдор|MiddleName=Артёмович|"
                                    "PayerAddress=ул. Зелёная, д. 3")),
             {}});
    }

    {
        // Wide enough to overhang its line into the code's square.
        const QString address =
            QStringLiteral("630132, Новосибирская область, город Новосибирск, Железнодорожный район, улица "
                           "Красноярская, дом 35, корпус 2, подъезд 4, этаж 9, квартира 118, вход со двора");
        // A payer of two words gives LastName and FirstName but no MiddleName field. The single
        // digit after the comma in 15000,5 counts as tens of kopecks, hence Sum=1500050.
        Values v = required({});
        v[fields::Payer] = QStringLiteral("Петров Пётр");
        v[fields::PayerAddress] = address;
        v[fields::Amount] = QStringLiteral("15000,5");
        list.append({"a long address",
                     v,
                     encoded(QStringLiteral("ST00012|") + requiredText
                             + QStringLiteral("|LastName=Петров|FirstName=Пётр|PayerAddress=") + address
                             + QStringLiteral("|Sum=1500050")),
                     {}});
    }

    {
        // Without a comma the amount is whole roubles, so 100 must come out as Sum=10000 and not
        // as Sum=100.
        Values v = required({});
        v[fields::Amount] = QStringLiteral("100");
        list.append({"an amount without kopecks",
                     v,
                     encoded(QStringLiteral("ST00012|") + requiredText + QStringLiteral("|Sum=10000")),
                     {}});
    }

    {
        // One letter outside the code page: the whole text in UTF-8.
        Values v = required({});
        // Ә and ұ do not survive the round trip through Windows-1251, so encoded takes its UTF-8
        // branch and the ST00012 header stays. The Russian text around them then takes two bytes a
        // letter as well.
        v[fields::Payer] = QStringLiteral("Әлиев Нұрлан");
        list.append({"a letter outside Windows-1251",
                     v,
                     encoded(QStringLiteral("ST00012|") + requiredText
                             + QStringLiteral("|LastName=Әлиев|FirstName=Нұрлан")),
                     {}});
    }

    {
        // Starts complete and clears the BIK alone, so the absence of a code can be put down to
        // that row. Both payloads are empty here, and the loop at the end keeps them so.
        Values v = required({});
        v[fields::Bik] = QString();
        v[fields::Amount] = QStringLiteral("100");
        list.append({"a missing required field", v, {}, {}});
    }

    {
        // Everything but the date comes from the shared sample, so a change to SampleEnpPayment
        // has to be followed in the text below. The date has no field there and does not alter the
        // expected bytes. The bank's name as expected has 44 characters, ending at a whole word
        // within the limit of 45.
        Values v = SampleEnpPayment();
        v[fields::Date] = QStringLiteral("14.12.2026");
        list.append(
            {"the single tax payment",
             v,
             encoded(QStringLiteral("ST00012|Name=Казначейство России (ФНС России)|"
                                    "PersonalAcc=03100643000000018500|"
                                    "BankName=ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской|BIC=017003983|"
                                    "CorrespAcc=40102810445370000059|PayeeINN=7727406020|KPP=770701001|"
                                    "CBC=18201061201010000510|OKTMO=0|Purpose=Единый налоговый платеж|"
                                    "LastName=Иванов|FirstName=Иван|MiddleName=Иванович|"
                                    "PayerAddress=г. Москва, ул. Профсоюзная, д. 12, кв. 34|"
                                    "PayerINN=772812345609|DrawerStatus=13|Sum=1234567")),
             {}});
    }

    // The amount 1234,50 keeps its final zero and gives Sum=123450. As in the first case, the
    // fourth value and the date leave no trace in the text, and the eighteen values depend on
    // their order.
    list.append({"the README sample",
                 {
                     QStringLiteral("УФК по г. Москве (ИФНС № 27)"),
                     QStringLiteral("772701001"),
                     QStringLiteral("7727094830"),
                     QStringLiteral("ИФНС России № 27"),
                     QStringLiteral("45397000"),
                     QStringLiteral("03100643000000017300"),
                     QStringLiteral("ГУ Банка России по ЦФО"),
                     QStringLiteral("004525988"),
                     QStringLiteral("40102810545370000003"),
                     QStringLiteral("Налог на имущество физических лиц"),
                     QStringLiteral("18210601020031000110"),
                     QStringLiteral("Иванов Иван Иванович"),
                     QStringLiteral("г. Москва, ул. Профсоюзная, д. 12, кв. 34"),
                     QStringLiteral("772812345609"),
                     QStringLiteral("1234567"),
                     QStringLiteral("13"),
                     QStringLiteral("1234,50"),
                     QStringLiteral("14.12.2026"),
                 },
                 encoded(QStringLiteral("ST00012|Name=УФК по г. Москве (ИФНС № 27)|"
                                        "PersonalAcc=03100643000000017300|BankName=ГУ Банка России по ЦФО|"
                                        "BIC=004525988|CorrespAcc=40102810545370000003|PayeeINN=7727094830|"
                                        "KPP=772701001|CBC=18210601020031000110|OKTMO=45397000|"
                                        "Purpose=Налог на имущество физических лиц|LastName=Иванов|"
                                        "FirstName=Иван|MiddleName=Иванович|"
                                        "PayerAddress=г. Москва, ул. Профсоюзная, д. 12, кв. 34|"
                                        "PayerINN=772812345609|PersAcc=1234567|DrawerStatus=13|Sum=123450")),
                 {}});

    // An empty typedPayload means "the same as payload", so an entry cannot ask for a code from
    // the values and none when typed. The reference matters: a copy would leave the list
    // unchanged.
    for (QrPayment &p : list)
        if (p.typedPayload.isEmpty())
            p.typedPayload = p.payload;
    return list;
}

// A test's data: "values" and "payload" (as typed into the grid, when
// `typed`), a row for each payment.
// The payment of that name in the table above.
inline QrPayment QrPaymentNamed(const char *name)
{
    // The temporary list lives until the loop ends, and the entry is returned as a copy. Its name
    // stays valid because it points to a string literal.
    for (const QrPayment &p : QrPayments())
        if (qstrcmp(p.name, name) == 0)
            return p;
    // Ends the program, so a mistyped name stops the test run instead of yielding an empty
    // payment.
    qFatal("no payment %s", name);
}

// Meant for a test's _data function. QTest wants the columns before the first row, and each row
// streams its cells in the order the columns were added.
inline void AddQrPaymentRows(bool typed)
{
    QTest::addColumn<PaymentValues>("values");
    QTest::addColumn<QByteArray>("payload");
    for (const QrPayment &p : QrPayments())
        QTest::newRow(p.name) << p.values << (typed ? p.typedPayload : p.payload);
}
