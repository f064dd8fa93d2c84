// The BIK directory: its file as published (Windows-1251 XML, alone or in a
// zip), what it fills for a BIK and what it finds wrong on a payment's date,
// and the files it refuses while the directory in use stays.

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "core/bikdirectory.h"
#include "core/cp1251.h"
#include "tests/support/bikfixture.h"
#include "tests/support/samplepayment.h"

using namespace Qt::StringLiterals;

namespace {

// Turns each problem into one "row: reason" string, for example "7: БИК нет в справочнике БИК", so
// that a whole verdict compares with a list in a data row. The order of the problems counts in
// that comparison.
QStringList Described(const QList<DetailProblem> &problems)
{
    QStringList out;
    for (const DetailProblem &p : problems)
        out << QString::number(p.row) + u": "_s + p.reason;
    return out;
}

const QString Zarya = u"ПАО \"БАНК ЗАРЯ\""_s;

} // namespace

// Reads the fixture directory once and puts questions to it from data tables: checks() compares
// the problems found in a payment, fill() the values offered for a BIK. zipAsPublished() reads the
// same data from an archive, and refused() works on the installed copy instead, which init()
// removes beforehand. The expected texts, dates and counts all rest on the fixture, so a change
// there has to be followed here.
class TestBikDirectory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void parsed();
    void zipAsPublished();
    void checks_data();
    void checks();
    void fill_data();
    void fill();
    void refused_data();
    void refused();

private:
    QTemporaryDir m_dir;
    // Set once in initTestCase() and const, so no test can change it for the next one.
    std::shared_ptr<const BikDirectory> m_directory;
};

void TestBikDirectory::initTestCase()
{
    // Has to come before init() first removes the installed file, so that paths taken from
    // QStandardPaths are the test ones and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const BikDirectoryLoad load = ReadBikDirectory(WriteBikFixture(m_dir.path()));
    // When this fails, Qt Test runs none of the test functions, so they may dereference
    // m_directory without a check.
    QVERIFY2(load.directory, qPrintable(load.error));
    m_directory = load.directory;
}

// Runs before each test function and each data row. The result of the removal is ignored, because
// usually there is no file yet.
void TestBikDirectory::init() { QFile::remove(InstalledBikDirectoryPath()); }

// Every value is an attribute; the names come through the one decoder with
// their quotes unescaped.
void TestBikDirectory::parsed()
{
    const BikDirectory &d = *m_directory;
    // Staleness is counted from this day: see the last rows of checks_data().
    QCOMPARE(d.businessDay, QDate(2024, 3, 1));
    QCOMPARE(d.entries.size(), 8);
    QCOMPARE(d.entries.value(u"044525101"_s).name, Zarya);
    QCOMPARE(d.entries.value(u"044525102"_s).name, u"Филиал «Центральный» ПАО \"БАНК ЗАРЯ\""_s);
    // The old and the new correspondent account, which checks_data() tries on both sides of the
    // day they changed.
    QCOMPARE(d.entries.value(u"044525101"_s).accounts.size(), 2);
    QVERIFY(d.entries.value(u"044525000"_s).accounts.isEmpty());
    QVERIFY(d.entries.value(u"044525106"_s).name.isEmpty());
    const BikEntry revoked = d.entries.value(u"044525104"_s);
    QCOMPARE(revoked.restrictions.size(), 2);
    QCOMPARE(revoked.restrictions.first().code, u"LWRS"_s);
    // The same date decides two rows of checks_data(): a payment of 14 January passes and one of
    // 15 January is reported.
    QCOMPARE(revoked.restrictions.first().date, QDate(2024, 1, 15));
    QCOMPARE(DescribeBikDirectory(d), u"справочник БИК на 01.03.2024, записей: 8"_s);
}

// The zip holds the XML deflated: the same directory comes out of it.
void TestBikDirectory::zipAsPublished()
{
    const QString zip = ZipBikFixture(m_dir.path());
    if (zip.isEmpty())
        QSKIP("the zip program is not installed");
    const BikDirectoryLoad load = ReadBikDirectory(zip);
    QVERIFY2(load.directory, qPrintable(load.error));
    // The unpacked XML has to equal the plain fixture byte for byte, not merely parse to the same
    // entries.
    QCOMPARE(load.xml, FileBytes(WriteBikFixture(m_dir.path())));
    QCOMPARE(load.directory->entries.size(), 8);
    QCOMPARE(load.directory->entries.value(u"004525988"_s).accounts.first().type, u"UTRA"_s);
}

// Expected problems start with the row they belong to: 6 for the bank's name, 7 for the BIK, 8 for
// the correspondent account. An empty list means nothing is wrong. Dates come in pairs around a
// change, the day before it and the day itself, to pin down which side the boundary falls on.
void TestBikDirectory::checks_data()
{
    QTest::addColumn<QString>("bik");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("corr");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("stale");

    // Both accounts belong to BIK 044525101: the old one closes on 1 February 2024, the day the
    // current one opens.
    const QString old = u"30101810100000000101"_s;
    const QString current = u"30101810000000000201"_s;
    // The current account is already open on this day, and it lies before the directory's own day,
    // so no stale note comes up.
    const QDate feb10(2024, 2, 10);
    QTest::newRow("known bank, name in other case and spacing")
        << u"044525101"_s << u"пао  \"Банк Заря\" "_s << current << feb10 << QStringList() << false;
    // Case and spacing may differ, as the row above shows, but missing quotation marks make it
    // another name.
    QTest::newRow("bank name differs") << u"044525101"_s << u"ПАО Банк Заря"_s << current << feb10
                                       << QStringList{u"6: в справочнике БИК: «ПАО \"БАНК ЗАРЯ\"»"_s} << false;
    QTest::newRow("old account the day before it closed")
        << u"044525101"_s << Zarya << old << QDate(2024, 1, 31) << QStringList() << false;
    // The closing date itself already counts as closed, and the reason names the account open on
    // that day.
    QTest::newRow("old account the day it closed")
        << u"044525101"_s << Zarya << old << QDate(2024, 2, 1)
        << QStringList{u"8: корр. счёт закрыт с 01.02.2024; действующий: 30101810000000000201"_s} << false;
    // The opposite case: on 31 January the old account is still the one to suggest.
    QTest::newRow("new account the day before it opened")
        << u"044525101"_s << Zarya << current << QDate(2024, 1, 31)
        << QStringList{u"8: корр. счёт открыт только с 01.02.2024; действующий: 30101810100000000101"_s} << false;
    // This account belongs to the branch in the next row, where it is accepted.
    QTest::newRow("another bank's account")
        << u"044525101"_s << Zarya << u"30101810400000000102"_s << feb10
        << QStringList{u"8: корр. счёт не этого БИК; в справочнике: 30101810000000000201"_s} << false;
    QTest::newRow("branch") << u"044525102"_s << u"Филиал «Центральный» ПАО \"БАНК ЗАРЯ\""_s
                            << u"30101810400000000102"_s << feb10 << QStringList() << false;
    // An unknown BIK gives a single problem: the name and the account are not reported as well.
    QTest::newRow("unknown BIK") << u"044525999"_s << Zarya << current << feb10
                                 << QStringList{u"7: БИК нет в справочнике БИК"_s} << false;
    // An empty account is right for a BIK that has none; the next row shows that typing one is the
    // mistake.
    QTest::newRow("no accounts, none typed")
        << u"044525000"_s << u"ГУ Банка России по ЦФО"_s << QString() << feb10 << QStringList() << false;
    QTest::newRow("no accounts, one typed")
        << u"044525000"_s << u"ГУ Банка России по ЦФО"_s << current << feb10
        << QStringList{u"8: у этого БИК нет корр. счёта в справочнике"_s} << false;
    QTest::newRow("treasury's single account")
        << u"004525988"_s << u"ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"_s
        << u"40102810600370000003"_s << feb10 << QStringList() << false;
    // The reason names no account to use instead, as none was open on that date.
    QTest::newRow("treasury's account before it opened")
        << u"004525988"_s << u"ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"_s
        << u"40102810600370000003"_s << QDate(2020, 12, 31)
        << QStringList{u"8: корр. счёт открыт только с 01.01.2021"_s} << false;
    // Unlike a revoked licence or a removal, liquidation is reported even for a payment dated four
    // years before the directory's day.
    QTest::newRow("under liquidation, long before") << u"044525103"_s << u"АО КБ \"ВОСХОД\""_s
                                                    << u"30101810700000000103"_s << QDate(2020, 1, 1)
                                                    << QStringList{u"7: банк ликвидируется"_s} << false;
    QTest::newRow("licence the day before it was revoked")
        << u"044525104"_s << u"ООО КБ \"ПРИЧАЛ\""_s << u"30101810000000000104"_s << QDate(2024, 1, 14)
        << QStringList() << false;
    QTest::newRow("licence revoked that day")
        << u"044525104"_s << u"ООО КБ \"ПРИЧАЛ\""_s << u"30101810000000000104"_s << QDate(2024, 1, 15)
        << QStringList{u"7: у банка отозвана лицензия с 15.01.2024"_s} << false;
    QTest::newRow("the day before the bank was removed")
        << u"044525105"_s << u"АО \"ОКТАБАНК\""_s << u"30101810300000000105"_s << QDate(2024, 2, 14)
        << QStringList() << false;
    // Two problems on one date: the bank's removal comes first, then its account, closed the same
    // day.
    QTest::newRow("removed that day")
        << u"044525105"_s << u"АО \"ОКТАБАНК\""_s << u"30101810300000000105"_s << QDate(2024, 2, 15)
        << QStringList{u"7: банк исключён из справочника БИК с 15.02.2024"_s,
                       u"8: корр. счёт закрыт с 15.02.2024"_s}
        << false;
    // With no name in the directory there is nothing to compare, so any typed name passes.
    QTest::newRow("no name in the directory") << u"044525106"_s << u"Любое имя"_s << u"30101810600000000106"_s
                                              << feb10 << QStringList() << false;
    // One calendar month from 1 March ends on 1 April, which is not stale yet; 2 April in the next
    // row is. The empty name and account raise no problem, although the directory has both for
    // this BIK.
    QTest::newRow("a month after the directory's day")
        << u"044525102"_s << QString() << QString() << QDate(2024, 4, 1) << QStringList() << false;
    QTest::newRow("more than a month after") << u"044525102"_s << QString() << QString() << QDate(2024, 4, 2)
                                             << QStringList() << true;
    // Eight digits instead of nine: the directory is not consulted at all, so even a date ten
    // months later brings no stale note.
    QTest::newRow("BIK of the wrong shape") << u"04452510"_s << Zarya << current << QDate(2025, 1, 1)
                                            << QStringList() << false;
}

void TestBikDirectory::checks()
{
    QFETCH(QString, bik);
    QFETCH(QString, bank);
    QFETCH(QString, corr);
    QFETCH(QDate, date);
    QFETCH(QStringList, expected);
    QFETCH(bool, stale);
    // The other fields keep the sample payment's values; just the three that the directory is
    // asked about are replaced.
    std::array<QString, fields::Count> values = SamplePayment();
    values[fields::Bik] = bik;
    values[fields::BankName] = bank;
    values[fields::CorrAccount] = corr;
    const BikVerdict v = CheckWithBikDirectory(*m_directory, values, date);
    QCOMPARE(Described(v.problems), expected);
    QCOMPARE(v.staleNote,
             stale ? u"справочник БИК на 01.03.2024 старше даты платежа больше чем на месяц; обновите его"_s
                   : QString());
}

// The account offered is the one open on the date, so 31 January and 1 February give different
// accounts for the same BIK. Missing data leaves the field empty while the BIK still counts as
// known.
void TestBikDirectory::fill_data()
{
    QTest::addColumn<QString>("bik");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("corr");

    QTest::newRow("before the account changed")
        << u"044525101"_s << QDate(2024, 1, 31) << true << Zarya << u"30101810100000000101"_s;
    QTest::newRow("after") << u"044525101"_s << QDate(2024, 2, 1) << true << Zarya << u"30101810000000000201"_s;
    QTest::newRow("treasury") << u"004525988"_s << QDate(2024, 2, 1) << true
                              << u"ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"_s
                              << u"40102810600370000003"_s;
    QTest::newRow("no accounts") << u"044525000"_s << QDate(2024, 2, 1) << true << u"ГУ Банка России по ЦФО"_s
                                 << QString();
    QTest::newRow("no name") << u"044525106"_s << QDate(2024, 2, 1) << true << QString()
                             << u"30101810600000000106"_s;
    // The name is still offered after the removal, but no account, since it closed that same day.
    QTest::newRow("removed bank after") << u"044525105"_s << QDate(2024, 2, 15) << true
                                        << u"АО \"ОКТАБАНК\""_s << QString();
    QTest::newRow("unknown") << u"044525999"_s << QDate(2024, 2, 1) << false << QString() << QString();
}

void TestBikDirectory::fill()
{
    QFETCH(QString, bik);
    QFETCH(QDate, date);
    QFETCH(bool, known);
    QFETCH(QString, name);
    QFETCH(QString, corr);
    const std::optional<BikFill> f = FillFromBikDirectory(*m_directory, bik, date);
    // Compared before the early return, so a missing result passes just for the rows that expect
    // it.
    QCOMPARE(f.has_value(), known);
    if (!f)
        return;
    QCOMPARE(f->bankName, name);
    QCOMPARE(f->corrAccount, corr);
}

void TestBikDirectory::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // Most of the bad files are made from the good one by a single change, so that each row meets
    // the refusal it is about and not an earlier one.
    QFile fixture(u":/bik/20240301_ED807_full.xml"_s);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray xml = fixture.readAll();
    QTest::newRow("empty") << QByteArray() << u"файл пуст"_s;
    QTest::newRow("another message") << QByteArray("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
                                                   "<ED101 xmlns=\"urn:cbr-ru:ed:v2.0\" EDNo=\"1\"/>\n")
                                     << u"это не справочник БИК (ED807), а XML «ED101»"_s;
    // The root element has the right name but no namespace, and that alone is enough to refuse it.
    QTest::newRow("ED807 of another namespace")
        << QByteArray("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n<ED807 BusinessDay=\"2024-03-01\"/>\n")
        << u"это не справочник БИК (ED807), а XML «ED807»"_s;
    // The declaration still says Windows-1251; the bytes themselves give the encoding away.
    QTest::newRow("UTF-8 labelled Windows-1251") << DecodeCp1251(xml).toUtf8()
                                                 << u"файл в кодировке UTF-8, а справочник БИК публикуется в Windows-1251"_s;
    // The replacement is done on a copy, as replace() changes the array it is called on. The
    // reason shows the declared name in lower case.
    QTest::newRow("declared in another code page")
        << QByteArray(xml).replace("WINDOWS-1251", "KOI8-R")
        << u"файл объявлен в кодировке koi8-r, а справочник БИК публикуется в Windows-1251"_s;
    // The line number in the reason depends on the fixture's length: adding entries to it may move
    // the cut to another line.
    QTest::newRow("cut short") << xml.left(xml.size() / 2) << u"файл оборван или испорчен (строка 18)"_s;
    // Renaming the attribute keeps the XML well formed, so the refusal comes from the missing day.
    QTest::newRow("no day") << QByteArray(xml).replace("BusinessDay=", "Day=")
                            << u"в справочнике БИК не указан день, на который он составлен"_s;
    QTest::newRow("no entries") << QByteArray("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
                                              "<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" BusinessDay=\"2024-03-01\"/>\n")
                                << u"в справочнике БИК нет ни одной записи"_s;
    QTest::newRow("plain text") << QByteArray("BIK directory\n") << u"в файле нет XML (строка 1)"_s;
    // Not file contents but marks: refused() builds the archive that each one stands for.
    QTest::newRow("zip cut short") << QByteArray("zip:cut") << u"архив zip оборван или испорчен"_s;
    QTest::newRow("zip of two files") << QByteArray("zip:two") << u"в архиве zip не один файл, а 2"_s;
}

// A file that is no directory is refused with the reason, and the one in
// use stays, its file untouched.
void TestBikDirectory::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString good = WriteBikFixture(m_dir.path());
    const BikDirectoryLoad installed = InstallBikDirectory(good);
    QVERIFY2(installed.directory, qPrintable(installed.error));
    // Taken before the bad file is tried; the comparison below also shows that installing keeps
    // the file's bytes as they were.
    const QByteArray before = FileBytes(InstalledBikDirectoryPath());
    QCOMPARE(before, FileBytes(good));

    QString bad = m_dir.filePath(u"bad"_s);
    if (bytes.startsWith("zip:")) {
        const QString zip = ZipBikFixture(m_dir.path());
        if (zip.isEmpty())
            QSKIP("the zip program is not installed");
        if (bytes == "zip:cut") {
            const QByteArray whole = FileBytes(zip);
            // Two thirds of the archive: the zip format keeps its central directory at the end, so
            // that is lost.
            QVERIFY(WriteFileBytes(bad, whole.left(whole.size() * 2 / 3)));
        } else {
            QVERIFY(WriteFileBytes(m_dir.filePath(u"other.txt"_s), "another file\n"));
            QProcess p;
            // The second file is named without a path, so zip has to run in the folder that holds
            // it. It adds to the existing archive, which then has the two files the reason counts.
            p.setWorkingDirectory(m_dir.path());
            p.start(QStandardPaths::findExecutable(u"zip"_s), {u"-q"_s, zip, u"other.txt"_s});
            QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
            bad = zip;
        }
    } else {
        QVERIFY(WriteFileBytes(bad, bytes));
    }
    // The same call that accepted the good file above, now made while that one is installed.
    const BikDirectoryLoad load = InstallBikDirectory(bad);
    QVERIFY(!load.directory);
    QCOMPARE(load.error, reason);
    QCOMPARE(FileBytes(InstalledBikDirectoryPath()), before);
    // Read again from the installed file, to show that it still loads as the directory of 1 March
    // and not just that its bytes are equal.
    const std::shared_ptr<const BikDirectory> inUse = LoadInstalledBikDirectory();
    QVERIFY(inUse);
    QCOMPARE(inUse->businessDay, QDate(2024, 3, 1));
}

QTEST_GUILESS_MAIN(TestBikDirectory)
#include "tst_bikdirectory.moc"
