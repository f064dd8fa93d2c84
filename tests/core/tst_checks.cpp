// The checks of the payment details: each check's valid values and each way of
// being wrong, and the INN rule against python-stdnum's.

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <initializer_list>
#include <utility>

#include "core/checks.h"
#include "core/recipientrules.h"
#include "tests/support/samplepayment.h"

using namespace Qt::StringLiterals;
using Values = std::array<QString, fields::Count>;

namespace {

// The day-first form handed to CheckPayment wherever a test does not bring its own. Being a
// constant and not the system's format, it keeps the expected date reasons the same on every
// machine.
const QString Pattern = u"dd.MM.yyyy"_s;

// Starts from a fresh copy of the sample payment and overwrites the named rows, so a test states
// just what differs from a payment without problems. Each row must be a valid index of the array,
// since operator[] does not check it. If a row is named twice, the later value wins. An empty pair
// of braces as the value clears the row.
Values With(std::initializer_list<std::pair<int, QString>> changes)
{
    Values v = SamplePayment();
    for (const auto &[row, value] : changes)
        v[size_t(row)] = value;
    return v;
}

// Flattens each problem to "row: reason", keeping the order of the list. QCOMPARE on string lists
// then checks row, wording and order at once and prints the first differing entry as readable
// text.
QStringList Described(const QList<DetailProblem> &problems)
{
    QStringList out;
    for (const DetailProblem &p : problems)
        out << QString::number(p.row) + u": "_s + p.reason;
    return out;
}

// The counterpart of Described for a single row: an empty reason stands for no problems at all. As
// the whole list is compared, a case also fails when the changed value raises a problem in some
// other row.
QStringList Expected(int row, const QString &reason)
{
    return reason.isEmpty() ? QStringList() : QStringList{QString::number(row) + u": "_s + reason};
}

// A python3 that has stdnum's INN rule: Debian's package installs it for the
// system's python3, which another python3 on the PATH may not see.
QString PythonWithStdnum()
{
    // The PATH's python3 comes first, then the system's. Both may be the same program; it is then
    // tried twice, which costs time but does not change the answer.
    QStringList candidates;
    const QString onPath = QStandardPaths::findExecutable(u"python3"_s);
    if (!onPath.isEmpty())
        candidates << onPath;
    if (QFileInfo::exists(u"/usr/bin/python3"_s))
        candidates << u"/usr/bin/python3"_s;
    for (const QString &python : candidates) {
        QProcess p;
        p.start(python, {u"-c"_s, u"import stdnum.ru.inn"_s});
        // All three tests are needed: waitForFinished is false when the program did not start or
        // ran over a minute, exitStatus tells a crash, and a failed import ends normally but with
        // a non-zero exit code.
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    // An empty string means that no candidate could import the module; innsAgreeWithStdnum turns
    // it into a skip, not a failure.
    return {};
}

// The reasons are compared letter by letter, so a change of wording in the checks has to be
// repeated here and in the tables below.
const QString BadInnDigit = u"ИНН: неверная контрольная цифра"_s;
const QString AccountOffBik = u"счёт не сходится с БИК"_s;

} // namespace

// Drives CheckPayment from tables: QtTest runs a slot once for each row that the slot of the same
// name with _data has filled in. A typical row puts one or a few values into a payment that is
// otherwise in order, and the complete list of problems is compared with the expected one.
// Accounts and BIKs are varied together, because an account's key digit depends on the BIK. Two
// slots have no table: innsAgreeWithStdnum, which compares verdicts with another program's, and
// enpDetails, which tests EnpDetails.
class TestChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholePayments_data();
    void wholePayments();
    void taxInn_data();
    void taxInn();
    void payerInn_data();
    void payerInn();
    void kpp_data();
    void kpp();
    void okato_data();
    void okato();
    void bik_data();
    void bik();
    void account_data();
    void account();
    void corrAccount_data();
    void corrAccount();
    void kbk_data();
    void kbk();
    void status_data();
    void status();
    void amount_data();
    void amount();
    void date_data();
    void date();
    void qrCodeLimits_data();
    void qrCodeLimits();
    void innsAgreeWithStdnum();
    void singleTaxPayment_data();
    void singleTaxPayment();
    void enpDetails();

private:
    // Kept out of the slots, as QtTest would otherwise run it as a test of its own, without the
    // value and reason columns that it fetches.
    void checkOne(int row);
};

void TestChecks::wholePayments_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("a bank's account") << SamplePayment() << QStringList();
    // The account begins with 0 and its key is not checked, while the single treasury account in
    // the other row is keyed by the region digits of the BIK, "025" here: its weighted sum is 190,
    // a multiple of ten.
    QTest::newRow("treasury account and the single treasury account")
        << With({{fields::Account, u"03100643000000017300"_s},
                 {fields::Bik, u"004525988"_s},
                 {fields::CorrAccount, u"40102810545370000003"_s}})
        << QStringList();
    // The BIK ends in 001, so the key is reckoned with "083", made of 0 and the BIK's 5th and 6th
    // digits. With the weights 7, 1, 3 repeated over those and the account's digits the sum is
    // 140, which ends in 0 as it must.
    QTest::newRow("an account kept by the Bank of Russia")
        << With({{fields::Account, u"40101810800000010041"_s}, {fields::Bik, u"044583001"_s}})
        << QStringList();
    QTest::newRow("a payer's INN of 10 digits")
        << With({{fields::PayerInn, u"5001007329"_s}}) << QStringList();
    // Missing values are not typing errors, so these rows stay silent when cleared. The status is
    // left filled in, because it is the one row here whose absence is reported; the next case
    // shows that.
    QTest::newRow("empty fields are no typo") << With({{fields::Kpp, {}},
                                                       {fields::TaxInn, {}},
                                                       {fields::Okato, {}},
                                                       {fields::Account, {}},
                                                       {fields::Bik, {}},
                                                       {fields::CorrAccount, {}},
                                                       {fields::Kbk, {}},
                                                       {fields::PayerInn, {}},
                                                       {fields::Amount, {}},
                                                       {fields::Date, {}}})
                                              << QStringList();
    QTest::newRow("an empty form wants the status only") << Values() << QStringList{u"15: не указан"_s};
    // The changes are named with the payer's INN first, but the problems must come out as rows 2,
    // 5 and 13: the order belongs to CheckPayment and not to the way the values were entered.
    QTest::newRow("several problems, in row order")
        << With({{fields::PayerInn, u"772812345600"_s},
                 {fields::TaxInn, u"7727094831"_s},
                 {fields::Account, u"40702810038000012345"_s}})
        << QStringList{u"2: "_s + BadInnDigit, u"5: "_s + AccountOffBik, u"13: "_s + BadInnDigit};
}

void TestChecks::wholePayments()
{
    // The alias is needed: QFETCH is a macro, and the comma inside std::array<QString,
    // fields::Count> would split the type into two arguments.
    QFETCH(Values, values);
    QFETCH(QStringList, problems);
    QCOMPARE(Described(CheckPayment(values, Pattern)), problems);
}

// The shared body of the tests that change a single row. QFETCH reads the current row of whichever
// test is running, so the calling slot's table must have the QString columns "value" and "reason".
// A failed QCOMPARE returns from this helper alone, so a caller should have nothing after the call
// that relies on success.
void TestChecks::checkOne(int row)
{
    QFETCH(QString, value);
    QFETCH(QString, reason);
    QCOMPARE(Described(CheckPayment(With({{row, value}}), Pattern)), Expected(row, reason));
}

void TestChecks::taxInn_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    // The nine digits weighted by 2, 4, 10, 3, 5, 9, 4, 6, 8 give 252, which leaves 10 when
    // divided by 11. A remainder of 10 counts as 0, and 0 is the last digit.
    QTest::newRow("valid") << u"7727094830"_s << QString();
    QTest::newRow("valid, check digit 0 from a remainder of 10") << u"7707083893"_s << QString();
    QTest::newRow("wrong check digit") << u"7727094831"_s << BadInnDigit;
    // Swapping 4 and 8 changes the weighted sum from 252 to 244. The remainder is now 2 and the
    // last digit is still 0, so the slip is caught though the digits are the same ones.
    QTest::newRow("two digits swapped") << u"7727098430"_s << BadInnDigit;
    QTest::newRow("9 digits") << u"772709483"_s << u"ИНН: нужно 10 цифр"_s;
    QTest::newRow("11 digits") << u"77270948300"_s << u"ИНН: нужно 10 цифр"_s;
    // A correct INN of a person is still refused in this row, which takes 10 digits; the payer's
    // row accepts the same number.
    QTest::newRow("a person's 12 digits") << u"772812345609"_s << u"ИНН: нужно 10 цифр"_s;
    QTest::newRow("a Cyrillic letter") << u"77270948З0"_s << u"ИНН: допустимы только цифры"_s;
    QTest::newRow("a Latin O") << u"772709483O"_s << u"ИНН: допустимы только цифры"_s;
    // With the space the value has 11 characters, so it is wrong in length as well. The expected
    // reason shows that foreign characters are reported before the length.
    QTest::newRow("a space") << u"7727 094830"_s << u"ИНН: допустимы только цифры"_s;
    // A full-width digit is a digit to Unicode, and QChar::isDigit would accept it. The check has
    // to compare with '0' to '9' for this case to pass.
    QTest::newRow("a full-width digit") << u"772709483０"_s << u"ИНН: допустимы только цифры"_s;
}

void TestChecks::taxInn() { checkOne(fields::TaxInn); }

void TestChecks::payerInn_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    // There are two check digits. The first ten digits give a weighted sum of 285, remainder 10,
    // hence 0 as the 11th; the first eleven give 229, remainder 9, hence 9 as the 12th.
    QTest::newRow("a person's 12 digits") << u"772812345609"_s << QString();
    QTest::newRow("an organisation's 10 digits") << u"5001007329"_s << QString();
    // The 11th digit should be 0 here, and the case after next to it in kind changes the 12th
    // instead, so a check that looked at just one of the two digits would fail a case.
    QTest::newRow("wrong 11th digit") << u"772812345619"_s << BadInnDigit;
    QTest::newRow("wrong 12th digit") << u"772812345600"_s << BadInnDigit;
    QTest::newRow("wrong check digit of 10") << u"5001007328"_s << BadInnDigit;
    QTest::newRow("11 digits") << u"77281234560"_s << u"ИНН: нужно 10 или 12 цифр"_s;
    QTest::newRow("13 digits") << u"7728123456090"_s << u"ИНН: нужно 10 или 12 цифр"_s;
    QTest::newRow("a letter") << u"77281234560б"_s << u"ИНН: допустимы только цифры"_s;
}

void TestChecks::payerInn() { checkOne(fields::PayerInn); }

void TestChecks::kpp_data()
{
    const QString shape = u"КПП: 4 цифры, 2 цифры или буквы A–Z, 3 цифры"_s;
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("digits") << u"772701001"_s << QString();
    QTest::newRow("capital Latin letters in the middle") << u"7727AB001"_s << QString();
    QTest::newRow("a letter and a digit in the middle") << u"7727Z1001"_s << QString();
    QTest::newRow("8 characters") << u"77270100"_s << u"КПП: нужно 9 знаков"_s;
    QTest::newRow("10 characters") << u"7727010011"_s << u"КПП: нужно 9 знаков"_s;
    // Small letters are refused and not raised to capitals: the value is judged as typed.
    QTest::newRow("small Latin letters") << u"7727ab001"_s << shape;
    // The two letters are Cyrillic and look the same as the Latin AB accepted above, so the test
    // must go by character code; a general "is a letter" test would let them through.
    QTest::newRow("Cyrillic letters that look Latin") << u"7727АВ001"_s << shape;
    QTest::newRow("a letter in the first four") << u"77A701001"_s << shape;
    QTest::newRow("a letter in the last three") << u"7727010O1"_s << shape;
}

void TestChecks::kpp() { checkOne(fields::Kpp); }

void TestChecks::okato_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("8 digits") << u"45397000"_s << QString();
    QTest::newRow("11 digits") << u"45293554000"_s << QString();
    QTest::newRow("7 digits") << u"4539700"_s << u"ОКАТО: нужно 8 или 11 цифр"_s;
    QTest::newRow("9 digits") << u"453970001"_s << u"ОКАТО: нужно 8 или 11 цифр"_s;
    QTest::newRow("12 digits") << u"452935540001"_s << u"ОКАТО: нужно 8 или 11 цифр"_s;
    // A lone 0 is a permitted value of its own, outside the rule of 8 or 11 digits. It is matched
    // as a whole: "00" in the next case falls back to the length rule.
    QTest::newRow("0, no territory") << u"0"_s << QString();
    QTest::newRow("00") << u"00"_s << u"ОКАТО: нужно 8 или 11 цифр"_s;
    QTest::newRow("a letter") << u"4539700О"_s << u"ОКАТО: допустимы только цифры"_s;
}

void TestChecks::okato() { checkOne(fields::Okato); }

void TestChecks::bik_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("valid") << u"044525225"_s << QString();
    QTest::newRow("8 digits") << u"04452522"_s << u"БИК: нужно 9 цифр"_s;
    QTest::newRow("10 digits") << u"0445252250"_s << u"БИК: нужно 9 цифр"_s;
    QTest::newRow("not from 0") << u"144525225"_s << u"БИК: должен начинаться с 0"_s;
    QTest::newRow("a letter") << u"04452522S"_s << u"БИК: допустимы только цифры"_s;
}

void TestChecks::bik()
{
    // The accounts are left out: a changed BIK would put them off.
    QFETCH(QString, value);
    QFETCH(QString, reason);
    // Emptying both accounts also keeps the list to one entry, as empty accounts are not reported;
    // what remains is the verdict on the BIK itself.
    const Values v = With({{fields::Bik, value}, {fields::Account, {}}, {fields::CorrAccount, {}}});
    QCOMPARE(Described(CheckPayment(v, Pattern)), Expected(fields::Bik, reason));
}

void TestChecks::account_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("bik");
    QTest::addColumn<QString>("reason");
    // For a bank's client the key is reckoned with the last three digits of the BIK. "225"
    // followed by the account, under the weights 7, 1, 3 repeated, sums to 220, which ends in 0.
    // The key is the account's 9th digit.
    QTest::newRow("a bank's client") << u"40702810938000012345"_s << u"044525225"_s << QString();
    QTest::newRow("the regulator's own example") << u"40602810700000000025"_s << u"049805746"_s << QString();
    // With 0 in place of the key 9 the sum falls by 27 to 193, which does not end in 0.
    QTest::newRow("wrong key") << u"40702810038000012345"_s << u"044525225"_s << AccountOffBik;
    // The 18th digit is 8 instead of 3, which adds 15 and makes the sum 235: the key guards the
    // whole account, not just its beginning.
    QTest::newRow("a digit mistyped after the key")
        << u"40702810938000012845"_s << u"044525225"_s << AccountOffBik;
    // "593" before the account instead of "225" raises the sum from 220 to 242, so an account
    // copied without its own BIK is noticed.
    QTest::newRow("valid at one bank, given with another")
        << u"40702810938000012345"_s << u"044525593"_s << AccountOffBik;
    QTest::newRow("kept by a unit of the Bank of Russia")
        << u"40101810800000010041"_s << u"044583001"_s << QString();
    // Just one digit of the BIK differs from the case above, but the ending 101 makes it a bank's.
    // The prefix becomes "101" instead of "083", and the sum drops from 140 to 133.
    QTest::newRow("the same, keyed as a bank's would be")
        << u"40101810800000010041"_s << u"044583101"_s << AccountOffBik;
    QTest::newRow("treasury account, any key") << u"03100643000000017300"_s << u"004525988"_s << QString();
    // Reckoned as a bank's client this account would sum to 109 and be refused. It passes, so the
    // exemption rests on the account and not on the BIK given with it.
    QTest::newRow("treasury account at a bank's BIK")
        << u"03100643000000017300"_s << u"044525225"_s << QString();
    // The BIK ends in 225, as a bank's does, yet the key is taken with "025": the sum is 190. With
    // "225" it would be 204, so this kind of account must be recognised before the BIK's ending is
    // looked at.
    QTest::newRow("single treasury account") << u"40102810545370000003"_s << u"044525225"_s << QString();
    // Keyed as the Bank of Russia keys it: "0" and the BIK's 5th and 6th digits.
    QTest::newRow("the single treasury account of Tula")
        << u"40102810445370000059"_s << u"017003983"_s << QString();
    // The prefix is "003" here. The right account sums to 220, and the last digit 8 instead of 9
    // makes it 219.
    QTest::newRow("the same, its key mistyped")
        << u"40102810445370000058"_s << u"017003983"_s << AccountOffBik;
    QTest::newRow("the same at another region's BIK")
        << u"40102810445370000059"_s << u"044525225"_s << AccountOffBik;
    // Units of the Bank of Russia end below 050; from 050 on, a bank's own.
    QTest::newRow("BIK ending 049") << u"40702810000000012345"_s << u"044525049"_s << QString();
    QTest::newRow("BIK ending 049, keyed as a bank's")
        << u"40702810300000012345"_s << u"044525049"_s << AccountOffBik;
    // First of the banks' own endings: "050" and the account with key 4 sum to 150. With key 0, as
    // in the next case, the sum is 138, so the two cases fix on which side of the limit 050 lies.
    QTest::newRow("BIK ending 050") << u"40702810400000012345"_s << u"044525050"_s << QString();
    QTest::newRow("BIK ending 050, keyed as the Bank of Russia's")
        << u"40702810000000012345"_s << u"044525050"_s << AccountOffBik;
    QTest::newRow("BIK ending 051") << u"40702810300000012345"_s << u"044525051"_s << QString();
    // The same account is refused above at a given BIK. Without one there is no prefix to reckon
    // the key with, so the check stops at the digits and their number.
    QTest::newRow("no BIK: length only") << u"40702810038000012345"_s << QString() << QString();
    QTest::newRow("19 digits") << u"4070281093800001234"_s << u"044525225"_s << u"счёт: нужно 20 цифр"_s;
    QTest::newRow("21 digits") << u"407028109380000123450"_s << u"044525225"_s << u"счёт: нужно 20 цифр"_s;
    QTest::newRow("a letter") << u"4070281093800001234S"_s << u"044525225"_s
                              << u"счёт: допустимы только цифры"_s;
    // Being exempt from the key does not exempt an account from its length.
    QTest::newRow("a treasury account of 19 digits")
        << u"0310064300000001730"_s << u"004525988"_s << u"счёт: нужно 20 цифр"_s;
}

void TestChecks::account()
{
    QFETCH(QString, account);
    QFETCH(QString, bik);
    QFETCH(QString, reason);
    // The correspondent account depends on the BIK as well. It is emptied so that changing the BIK
    // here can bring up a problem in the account's row alone.
    const Values v = With({{fields::Account, account}, {fields::Bik, bik}, {fields::CorrAccount, {}}});
    QCOMPARE(Described(CheckPayment(v, Pattern)), Expected(fields::Account, reason));
}

// The expected result is a whole list and not one reason, because a case may spoil the BIK, and
// the problem then stands in row 7 instead of row 8.
void TestChecks::corrAccount_data()
{
    QTest::addColumn<QString>("corr");
    QTest::addColumn<QString>("bik");
    QTest::addColumn<QStringList>("problems");
    const auto off = QStringList{u"8: "_s + AccountOffBik};
    // A correspondent account is keyed by region even at a bank: "025" from the BIK's 5th and 6th
    // digits, not its ending "225". The sum is 110; with key 5 instead of 4, as in the wrong key
    // below, it is 113.
    QTest::newRow("valid") << u"30101810400000000225"_s << u"044525225"_s << QStringList();
    QTest::newRow("the regulator's own example")
        << u"30101810800000000746"_s << u"049805746"_s << QStringList();
    QTest::newRow("wrong key") << u"30101810500000000225"_s << u"044525225"_s << off;
    // With "025" this account sums to 149. In the next case the BIK's digits give "077" and the
    // sum is 160, so the same account is right there.
    QTest::newRow("valid in one region, given with another")
        << u"30101810100000000964"_s << u"044525225"_s << off;
    QTest::newRow("the same in its own region")
        << u"30101810100000000964"_s << u"046577964"_s << QStringList();
    QTest::newRow("single treasury account") << u"40102810545370000003"_s << u"004525988"_s << QStringList();
    // The key 5 is the wrong one from above, but an 8-digit BIK gives no sure digits to reckon
    // with. Just the BIK is reported, so one slip does not show up as two.
    QTest::newRow("a BIK that is no BIK: length only")
        << u"30101810500000000225"_s << u"44525225"_s << QStringList{u"7: БИК: нужно 9 цифр"_s};
    QTest::newRow("21 digits") << u"301018104000000002250"_s << u"044525225"_s
                               << QStringList{u"8: счёт: нужно 20 цифр"_s};
    QTest::newRow("a letter") << u"3010181040000000022Б"_s << u"044525225"_s
                              << QStringList{u"8: счёт: допустимы только цифры"_s};
}

void TestChecks::corrAccount()
{
    QFETCH(QString, corr);
    QFETCH(QString, bik);
    QFETCH(QStringList, problems);
    const Values v = With({{fields::CorrAccount, corr}, {fields::Bik, bik}, {fields::Account, {}}});
    QCOMPARE(Described(CheckPayment(v, Pattern)), problems);
}

void TestChecks::kbk_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("valid") << u"18210601020031000110"_s << QString();
    QTest::newRow("19 digits") << u"1821060102003100011"_s << u"КБК: нужно 20 цифр"_s;
    QTest::newRow("21 digits") << u"182106010200310001100"_s << u"КБК: нужно 20 цифр"_s;
    QTest::newRow("a letter") << u"18210601020031000l10"_s << u"КБК: допустимы только цифры"_s;
    // Twenty zeros have the right length and nothing but digits, so they need a reason of their
    // own.
    QTest::newRow("all zeros") << u"00000000000000000000"_s << u"КБК: одни нули"_s;
}

void TestChecks::kbk() { checkOne(fields::Kbk); }

void TestChecks::status_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    // These codes are valid for a payment that is not the single tax payment. That one has its own
    // shorter set, tested in singleTaxPayment, where 01 is accepted and 02 is not.
    for (const char *code : {"02", "09", "10", "11", "12", "13", "14"})
        QTest::newRow(code) << QString::fromLatin1(code) << QString();
    QTest::newRow("empty") << QString() << u"не указан"_s;
    QTest::newRow("01, no item of the selector") << u"01"_s << u"статус: нет такого кода"_s;
    QTest::newRow("one digit") << u"2"_s << u"статус: нет такого кода"_s;
    // The code must match exactly: surrounding spaces are not trimmed, unlike in the texts
    // measured for the QR code.
    QTest::newRow("a space after") << u"13 "_s << u"статус: нет такого кода"_s;
    QTest::newRow("the item's text") << u"09 - ИП"_s << u"статус: нет такого кода"_s;
}

void TestChecks::status() { checkOne(fields::Status); }

void TestChecks::amount_data()
{
    const QString zero = u"сумма должна быть больше нуля"_s;
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("roubles and kopecks") << u"1234,50"_s << QString();
    QTest::newRow("roubles only") << u"100"_s << QString();
    QTest::newRow("one kopeck") << u"0,01"_s << QString();
    // The part before the comma may be missing, and one digit after it is enough.
    QTest::newRow("kopecks only") << u",5"_s << QString();
    QTest::newRow("zero") << u"0"_s << zero;
    QTest::newRow("zero with kopecks") << u"000,00"_s << zero;
    // A comma with no digits on either side is read as an amount of zero, so the reason is the
    // zero and not the format.
    QTest::newRow("a comma alone") << u","_s << zero;
    QTest::newRow("a point") << u"1.5"_s << u"Неверный формат суммы"_s;
    QTest::newRow("two commas") << u"1,2,3"_s << u"Неверный формат суммы"_s;
    QTest::newRow("a minus") << u"-5"_s << u"Неверный формат суммы"_s;
    const QString extra = u"Неверный формат суммы: больше двух цифр после запятой"_s;
    QTest::newRow("three kopeck digits") << u"12,345"_s << extra;
    // The value would be a whole 12, but the digits after the comma are counted before their value
    // matters, so three zeros are refused just like 345.
    QTest::newRow("three zeros after the comma") << u"12,000"_s << extra;
    QTest::newRow("four digits after the comma") << u"12,3456"_s << extra;
}

void TestChecks::amount() { checkOne(fields::Amount); }

void TestChecks::date_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    const QString noDay = u"дата: такого дня нет"_s;
    const QString shape = u"дата: нужен формат дд.мм.гггг"_s;
    QTest::newRow("a day") << Pattern << u"20.05.2010"_s << QString();
    QTest::newRow("29 February of a leap year") << Pattern << u"29.02.2024"_s << QString();
    // The shape is right and the calendar is not, which has a reason of its own; the user is then
    // not told to fix a format that is already correct.
    QTest::newRow("29 February of another year") << Pattern << u"29.02.2023"_s << noDay;
    QTest::newRow("31 April") << Pattern << u"31.04.2024"_s << noDay;
    QTest::newRow("month 13") << Pattern << u"01.13.2024"_s << noDay;
    QTest::newRow("day 00") << Pattern << u"00.01.2024"_s << noDay;
    QTest::newRow("one-digit day") << Pattern << u"1.02.2024"_s << shape;
    QTest::newRow("two-digit year") << Pattern << u"01.02.24"_s << shape;
    QTest::newRow("another order") << Pattern << u"2024-02-01"_s << shape;
    QTest::newRow("a space after") << Pattern << u"01.02.2024 "_s << shape;
    QTest::newRow("a letter") << Pattern << u"O1.02.2024"_s << shape;
    // Under this pattern the month comes first: 5.20.10 is the 20th of May. Read day first it
    // would have month 20 and be refused.
    QTest::newRow("a short pattern of another system") << u"M.d.yy"_s << u"5.20.10"_s << QString();
    QTest::newRow("the same, no such day") << u"M.d.yy"_s << u"2.30.10"_s << noDay;
    // The label's form is read whatever the system writes.
    QTest::newRow("the same, in the label's form") << u"M.d.yy"_s << u"14.12.2026"_s << QString();
    QTest::newRow("the same, no such day in the label's form") << u"M.d.yy"_s << u"31.04.2026"_s << noDay;
    // When the system's pattern differs from the label's, both forms are accepted, so the reason
    // names both. With Pattern the two coincide and it names one.
    QTest::newRow("the same, neither form")
        << u"M.d.yy"_s << u"2026-12-14"_s << u"дата: нужен формат дд.мм.гггг или м.д.гг"_s;
}

void TestChecks::date()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    // Does not go through checkOne, which passes the fixed Pattern: here the pattern is part of
    // each case.
    QCOMPARE(Described(CheckPayment(With({{fields::Date, value}}), pattern)), Expected(fields::Date, reason));
}

void TestChecks::qrCodeLimits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("qr");
    QTest::addColumn<QString>("reason");
    // A local table of the texts that have a limit, so that each gets the same set of cases:
    // exactly at the limit, one over, and the variations that must not count as over.
    const struct {
        const char *name;
        int row;
        int limit;
    } texts[] = {{"recipient", fields::Recipient, 160},
                 {"bank", fields::BankName, 45},
                 {"payment", fields::PaymentName, 210}};
    for (const auto &t : texts) {
        const QString cut = u"в QR-коде будет сокращено до %1 знаков"_s.arg(t.limit);
        QTest::addRow("%s at the limit", t.name) << t.row << QString(t.limit, u'ж') << true << QString();
        QTest::addRow("%s over it", t.name) << t.row << QString(t.limit + 1, u'ж') << true << cut;
        // The limit concerns the QR code alone. With the code switched off the same overlong text
        // is no problem, though a line above it is one.
        QTest::addRow("%s over it, code off", t.name) << t.row << QString(t.limit + 1, u'ж') << false << QString();
        // Three spaces are added to a text of full length, so the untrimmed string is over the
        // limit. No problem is expected, as the spaces at the ends are not counted.
        QTest::addRow("%s at the limit and spaces around", t.name)
            << t.row << u"  "_s + QString(t.limit, u'ж') + u" "_s << true << QString();
        // A character beyond 16 bits is one character.
        QTest::addRow("%s at the limit in pairs", t.name)
            << t.row << QString(t.limit, u'ж').replace(0, 1, u"😀"_s) << true << QString();
    }
    // A value of the wrong shape says so first.
    QTest::newRow("account over it") << int(fields::Account) << u"407028109380000123450"_s << true
                                     << u"счёт: нужно 20 цифр"_s;
    // A length of 400 is well above the largest of the three limits, so a limit applied to this
    // row by mistake would show.
    QTest::newRow("the payer's name has no limit") << int(fields::Payer) << QString(400, u'ж') << true << QString();
    QTest::newRow("nor the address") << int(fields::PayerAddress) << QString(400, u'ж') << true << QString();
}

void TestChecks::qrCodeLimits()
{
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(bool, qr);
    QFETCH(QString, reason);
    QCOMPARE(Described(CheckPayment(With({{row, value}}), Pattern, qr)), Expected(row, reason));
}

void TestChecks::innsAgreeWithStdnum()
{
    // This skip is for a missing interpreter and the one below for a missing module, so that the
    // log says which of the two to install.
    if (QStandardPaths::findExecutable(u"python3"_s).isEmpty() && !QFileInfo::exists(u"/usr/bin/python3"_s))
        QSKIP("python3 is not installed");
    const QString python = PythonWithStdnum();
    if (python.isEmpty())
        QSKIP("python3-stdnum is not installed (scripts/setup.sh --test installs it)");

    // Every ending of a few random prefixes: exactly one of each set is valid,
    // so valid and invalid numbers both come in numbers.
    QRandomGenerator random(15);
    // Takes the generator by reference, so each call goes on from where the last one stopped. With
    // the fixed seed 15 the numbers are the same in every run and a failure can be repeated.
    const auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + random.bounded(10));
        return s;
    };
    QStringList inns;
    for (int k = 0; k < 20; ++k) {
        const QString prefix = digits(9);
        for (int d = 0; d < 10; ++d)
            inns << prefix + QChar(u'0' + d);
    }
    // Twelve-digit numbers end in two check digits, so a prefix of ten needs all 100 endings,
    // padded to "00" to "99". Without the padding 7 would give a number of 11 digits.
    for (int k = 0; k < 2; ++k) {
        const QString prefix = digits(10);
        for (int d = 0; d < 100; ++d)
            inns << prefix + QString::number(d).rightJustified(2, u'0');
    }
    // Lengths from 8 to 13, since bounded(6) gives 0 to 5. Most of these test the length rule;
    // those of 10 or 12 digits may be valid by chance, which is why the count at the end is a
    // lower bound. In all 200 + 200 + 40 = 440 numbers are sent.
    for (int k = 0; k < 40; ++k)
        inns << digits(8 + int(random.bounded(6)));

    QProcess p;
    // One process judges the whole list, reading a number per line and answering 1 or 0 per line,
    // instead of starting Python 440 times.
    p.start(python, {u"-c"_s, u"import sys\n"
                              u"from stdnum.ru import inn\n"
                              u"for line in sys.stdin:\n"
                              u"    print(1 if inn.is_valid(line.strip()) else 0)\n"_s});
    QVERIFY(p.waitForStarted());
    p.write(inns.join(u'\n').toLatin1() + '\n');
    // The script's loop ends at the end of its input. Without closing the channel it would wait
    // for more, and waitForFinished would run into its timeout.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QStringList verdicts =
        QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Answers are matched to numbers by position alone, so a missing or extra line would shift all
    // the verdicts after it; this has to hold before the loop indexes both lists.
    QCOMPARE(verdicts.size(), inns.size());

    // Counts agreement on valid numbers, because two checks that refused everything would also
    // agree. Each of the 20 + 2 prefixes has one valid ending, hence at least 22.
    int valid = 0;
    for (qsizetype i = 0; i < inns.size(); ++i) {
        const bool theirs = verdicts.at(i) == u"1";
        // No other row is changed, so an empty list means the INN was accepted. The numbers have
        // at least 8 digits, so the rule that an empty field is no typo does not come into it.
        const bool ours = CheckPayment(With({{fields::PayerInn, inns.at(i)}}), Pattern).isEmpty();
        QVERIFY2(ours == theirs,
                 qPrintable(inns.at(i) + (theirs ? u" valid to stdnum"_s : u" invalid to stdnum"_s)));
        valid += ours ? 1 : 0;
    }
    // At least the one valid ending of every prefix.
    QVERIFY(valid >= 22);
}

// Gives the program a main with a QCoreApplication, so no display is needed. Slots may still be
// defined below it, as the class is complete above. The .moc include is needed because a Q_OBJECT
// class declared in a .cpp has its generated code compiled here.
QTEST_GUILESS_MAIN(TestChecks)
#include "tst_checks.moc"

// The single tax payment's fixed details, each judged by the rules of the
// payment's own date.
void TestChecks::singleTaxPayment_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QStringList>("problems");
    // Does what With does, but from the sample of the single tax payment, whose status, recipient
    // and date bring the stricter rules into play.
    const auto enp = [](std::initializer_list<std::pair<int, QString>> changes) {
        Values v = SampleEnpPayment();
        for (const auto &[row, value] : changes)
            v[size_t(row)] = value;
        return v;
    };
    const QString oldKpp = u"770801001"_s;
    QTest::newRow("today's details") << enp({}) << QStringList();
    QTest::newRow("the old KPP after the change")
        << enp({{fields::Kpp, oldKpp}}) << QStringList{u"1: КПП получателя ЕНП с 05.12.2025 — 770701001"_s};
    // The day of the change already belongs to the new rule; together with the next case, dated
    // one day earlier, it fixes the boundary to the day.
    QTest::newRow("the old KPP on the day of the change")
        << enp({{fields::Kpp, oldKpp}, {fields::Date, u"05.12.2025"_s}})
        << QStringList{u"1: КПП получателя ЕНП с 05.12.2025 — 770701001"_s};
    QTest::newRow("the old KPP the day before") << enp({{fields::Kpp, oldKpp}, {fields::Date, u"04.12.2025"_s}})
                                                << QStringList();
    QTest::newRow("the new KPP before the change")
        << enp({{fields::Date, u"04.12.2025"_s}})
        << QStringList{u"1: КПП получателя ЕНП до 05.12.2025 — 770801001"_s};
    // Both the old KPP and status 02 would be reported at a later date. At this one neither is, so
    // the fixed details are not applied at all.
    QTest::newRow("before the single tax payment: no rules")
        << enp({{fields::Kpp, oldKpp}, {fields::Status, u"02"_s}, {fields::Date, u"30.12.2022"_s}})
        << QStringList();
    // The unreadable date is reported in its own row and does not switch the other rules off: the
    // KPP is still judged, by the details now in force.
    QTest::newRow("a date that does not read: today's rules")
        << enp({{fields::Kpp, oldKpp}, {fields::Date, u"скоро"_s}})
        << QStringList{u"1: КПП получателя ЕНП с 05.12.2025 — 770701001"_s,
                       u"17: дата: нужен формат дд.мм.гггг"_s};
    // The INN given here has a correct check digit, and the correspondent account has a wrong key,
    // summing to 219. Both get the fixed-value reason, and each row has one problem, so that
    // reason takes the place of the key's.
    QTest::newRow("other fixed details, each with its value")
        << enp({{fields::Recipient, u"УФК по Тульской области"_s},
                {fields::TaxInn, u"7707329152"_s},
                {fields::Bik, u"017003982"_s},
                {fields::CorrAccount, u"40102810445370000058"_s},
                {fields::Kbk, u"18210601020031000110"_s}})
        << QStringList{u"0: получатель ЕНП — Казначейство России (ФНС России)"_s,
                       u"2: ИНН получателя ЕНП — 7727406020"_s, u"7: БИК для ЕНП — 017003983"_s,
                       u"8: корр. счёт для ЕНП — 40102810445370000059"_s,
                       u"10: КБК ЕНП — 18201061201010000510"_s};
    // Code 01 is no such code for the ordinary sample payment but is right here, with an
    // organisation's INN of 10 digits.
    QTest::newRow("status of an organisation") << enp({{fields::Status, u"01"_s}, {fields::PayerInn, u"7707083893"_s}})
                                               << QStringList();
    QTest::newRow("status of a tax agent")
        << enp({{fields::Status, u"02"_s}})
        << QStringList{u"15: статус плательщика ЕНП — 01 или 13 (физ. лицо — 13)"_s};
    // The reason lists the permitted codes instead of the plain "не указан" that an ordinary
    // payment gets for an empty status.
    QTest::newRow("no status") << enp({{fields::Status, {}}})
                               << QStringList{u"15: статус плательщика ЕНП — 01 или 13 (физ. лицо — 13)"_s};
    // An exception to the rule that an empty field is no typo: with status 13 the INN must be
    // present. A mistyped one, as in the next case, gets the usual check digit reason.
    QTest::newRow("status 13 without the payer's INN")
        << enp({{fields::PayerInn, {}}}) << QStringList{u"13: для статуса 13 нужен ИНН плательщика"_s};
    QTest::newRow("status 13 with a mistyped INN")
        << enp({{fields::PayerInn, u"772812345608"_s}}) << QStringList{u"13: "_s + BadInnDigit};
    // The KPP and the date would be a problem in the single tax payment. Here the recipient is the
    // ordinary sample's, so the fixed details must not be applied.
    QTest::newRow("another recipient keeps its own details")
        << With({{fields::Kpp, oldKpp}, {fields::Date, u"15.12.2025"_s}}) << QStringList();
}

void TestChecks::singleTaxPayment()
{
    QFETCH(Values, values);
    QFETCH(QStringList, problems);
    QCOMPARE(Described(CheckPayment(values, Pattern)), problems);
}

// What «Реквизиты ЕНП» fills in: the recipient's rows of a payment dated on
// either side of the change of the KPP, and nothing of the payer's.
void TestChecks::enpDetails()
{
    Values today = SampleEnpPayment();
    // Clears everything from the payer's name to the end, which relies on the fields being
    // numbered with the recipient's rows first. A recipient's row added after Payer would be
    // cleared here too.
    for (int row = fields::Payer; row < fields::Count; ++row)
        today[size_t(row)].clear();
    QCOMPARE(EnpDetails(QDate(2025, 12, 5)), today);
    // The two sets of details differ in the KPP alone, so the earlier one is made from the later.
    // Comparing the whole arrays also shows that no other row changes with the date and that the
    // payer's rows stay empty.
    Values before = today;
    before[fields::Kpp] = u"770801001"_s;
    QCOMPARE(EnpDetails(QDate(2025, 12, 4)), before);
}
