// The BIK directory in the window: imported through the menu and the real
// file dialog, the bank's rows filled from a BIK typed with real keys (and
// the question before anything typed is replaced), the warnings by the
// payment's date in the grid and in the journal view.

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTimer>
#include <QtTest>

#include "core/bikdirectory.h"
#include "core/fields.h"
#include "core/journalfile.h"
#include "tests/support/bikfixture.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/samplepayment.h"
#include "tests/support/strict.h"
#include "tests/support/windows.h"
#include "ui/globals.h"
#include "ui/stringgrid.h"

using namespace Qt::StringLiterals;

namespace {

// Checks the directory through what the user sees: cells, tooltips and the boxes that FakeDialogs
// records. A test calls start(), which installs the fixture directory or leaves it out and only
// then brings the windows up; the steps after that go through the global Form1. init() and
// cleanup() remove the installed directory on both sides of a case, so no case inherits one. The
// expected texts hold the fixture's dates, accounts and names, so a change to the fixture has to
// be followed here.
const QString Zarya = u"ПАО \"БАНК ЗАРЯ\""_s;
const QString Taken = u"Загружен справочник БИК на 01.03.2024, записей: 8."_s;

// The row counts from the top of the grid, fixed rows included. The model does not count those, so
// a fixed row is read from the header data and any other is shifted: with one fixed row, row 2 is
// the model's row 1.
QString TipOf(int col, int row)
{
    StringGrid *SG = Form1->SG;
    if (row < SG->FixedRows())
        return SG->model()->headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString();
    return SG->model()->index(row - SG->FixedRows(), col).data(Qt::ToolTipRole).toString();
}

// A recipient whose own account carries no key against the BIK, so that
// only the directory speaks of the bank's rows.
std::array<QString, fields::Count> Payment(const QString &bik, const QString &bank, const QString &corr,
                                           const QString &date)
{
    std::array<QString, fields::Count> v = SamplePayment();
    v[fields::Account] = u"03231643453970007300"_s;
    v[fields::Bik] = bik;
    v[fields::BankName] = bank;
    v[fields::CorrAccount] = corr;
    v[fields::Date] = date;
    return v;
}

} // namespace

// The scratch folder m_files serves all the cases, while the dialogs and the windows are made anew
// for each. m_w is declared after m_dlg, so that even without cleanup() the windows would go
// first.
class TestBikDirectoryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void importThroughTheMenu_data();
    void importThroughTheMenu();
    void fillByKeys_data();
    void fillByKeys();
    void warningsByDate_data();
    void warningsByDate();
    void journalView();
    void withoutDirectory();

private:
    void start(bool withDirectory);
    void typeIntoCell(int row, const QString &text);

    QTemporaryDir m_files;
    std::unique_ptr<FakeDialogs> m_dlg;
    std::unique_ptr<Windows> m_w;
};

void TestBikDirectoryWindow::initTestCase()
{
    // Moves the writable places of QStandardPaths to test folders, so that a path taken from there
    // is not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_files.isValid());
}

void TestBikDirectoryWindow::init()
{
    FailOnUnexpectedWarnings();
    // A run that was killed half way may have left a directory behind, since its cleanup() never
    // came.
    QFile::remove(InstalledBikDirectoryPath());
    m_dlg = std::make_unique<FakeDialogs>();
}

void TestBikDirectoryWindow::cleanup()
{
    // The windows go before the dialogs, which are then still there for anything shown while
    // closing.
    m_w.reset();
    m_dlg.reset();
    QFile::remove(InstalledBikDirectoryPath());
}

void TestBikDirectoryWindow::start(bool withDirectory)
{
    if (withDirectory) {
        // Installed before the windows are made, so that they start with the directory in place,
        // as after an earlier import.
        const BikDirectoryLoad load = InstallBikDirectory(WriteBikFixture(m_files.path()));
        QVERIFY2(load.directory, qPrintable(load.error));
    }
    m_w = std::make_unique<Windows>();
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

// Clicks the value cell and types each character as a key.
void TestBikDirectoryWindow::typeIntoCell(int row, const QString &text)
{
    // The row goes to the model as it is, with no fixed rows taken off as in TipOf(). An empty
    // text only clicks the cell, which fillByKeys() uses to come back to it. The cast to char
    // below means that only ASCII text, such as a BIK, can be typed.
    StringGrid *SG = Form1->SG;
    const QRect r = SG->visualRect(SG->model()->index(row, 1));
    QTest::mouseClick(SG->viewport(), Qt::LeftButton, {}, r.center());
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
}

void TestBikDirectoryWindow::importThroughTheMenu_data()
{
    QTest::addColumn<bool>("before"); // a directory in use already
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // "zip": the fixture packed; "zip:cut": half of it
    QTest::addColumn<QString>("refusal");

    QTest::newRow("the zip") << false << u"20240301_ED807_full.xml.zip"_s << QByteArray("zip") << QString();
    QTest::newRow("the XML") << false << u"20240301_ED807_full.xml"_s << QByteArray("xml") << QString();
    // A zip keeps its central directory at the end, so the first half of the file has lost it.
    QTest::newRow("zip cut short, one in use")
        << true << u"cut.zip"_s << QByteArray("zip:cut") << u"архив zip оборван или испорчен"_s;
    QTest::newRow("another XML, none in use")
        << false << u"other.xml"_s
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><ED101 xmlns=\"urn:cbr-ru:ed:v2.0\"/>")
        << u"это не справочник БИК (ED807), а XML «ED101»"_s;
    QTest::newRow("empty, one in use") << true << u"empty.xml"_s << QByteArray() << u"файл пуст"_s;
}

// F10, down to the item, Enter; the path typed into the file dialog.
void TestBikDirectoryWindow::importThroughTheMenu()
{
    QFETCH(bool, before);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    start(before);
    const QString path = m_files.filePath(file);
    if (bytes.startsWith("zip")) {
        const QString zip = ZipBikFixture(m_files.path());
        if (zip.isEmpty())
            QSKIP("the zip program is not installed");
        const QByteArray packed = FileBytes(zip);
        QVERIFY(WriteFileBytes(path, bytes == "zip:cut" ? packed.left(packed.size() / 2) : packed));
    } else if (bytes == "xml") {
        // The path is not passed on: the fixture is written under its own name, and the row's file
        // name has to be the same.
        WriteBikFixture(m_files.path());
    } else {
        QVERIFY(WriteFileBytes(path, bytes));
    }
    // Read before the import, to show later that a refused file left the installed one as it was,
    // byte for byte.
    const QByteArray inUse = FileBytes(InstalledBikDirectoryPath());

    // The dialog runs its own loop: answered from a timer as a user would.
    bool typed = false;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || typed)
            return;
        // Set before the typing, so that a later tick cannot enter the path again while the dialog
        // is still up.
        typed = true;
        // The platform under test activates no window by itself.
        QApplication::setActiveWindow(dialog);
        // This is the object name of the name field in Qt's own file dialog; a native dialog would
        // have no such child.
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(name);
        name->setFocus();
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start();
    QTest::keyClick(Form1, Qt::Key_F10);
    QTRY_VERIFY(Form1->N7->isVisible());
    // Five presses at most, so a missing item ends the loop and fails the comparison below instead
    // of hanging.
    for (int i = 0; i < 5 && Form1->N7->activeAction() != Form1->N11; ++i)
        QTest::keyClick(Form1->N7, Qt::Key_Down);
    QCOMPARE(Form1->N7->activeAction(), Form1->N11);
    QTest::keyClick(Form1->N7, Qt::Key_Return);
    QTRY_COMPARE(m_dlg->messages.size(), 1);
    QVERIFY(typed);

    if (refusal.isEmpty()) {
        QCOMPARE(m_dlg->messages.first(), Taken);
        // The installed file is the plain XML in both cases: the zip row too is compared with the
        // unpacked fixture.
        QCOMPARE(FileBytes(InstalledBikDirectoryPath()), FileBytes(WriteBikFixture(m_files.path())));
        QVERIFY(Form1->N11->toolTip().endsWith(u"справочник БИК на 01.03.2024, записей: 8"_s));
        return;
    }
    // One arg() call with all three values replaces the markers in a single pass, so a "%1" inside
    // the path would not be taken for a marker.
    QCOMPARE(m_dlg->messages.first(),
             u"Файл %1 не принят: %2.\r%3"_s.arg(QuotedFilePath(path), refusal,
                                                before ? u"Остаётся прежний справочник БИК на 01.03.2024, записей: 8."_s
                                                       : u"Справочника БИК по-прежнему нет."_s));
    QCOMPARE(FileBytes(InstalledBikDirectoryPath()), inUse);
    // The tooltip says that nothing is loaded exactly when there was no directory before, as a
    // refusal changes nothing either way.
    QCOMPARE(Form1->N11->toolTip().endsWith(u"не загружен"_s), !before);
}

void TestBikDirectoryWindow::fillByKeys_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("bank");  // typed before the BIK
    QTest::addColumn<QString>("corr");  // typed before the BIK
    QTest::addColumn<QString>("bik");
    QTest::addColumn<bool>("yes");      // the answer, when asked
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<QString>("bankAfter");
    QTest::addColumn<QString>("corrAfter");

    // The fixture's bank changes its correspondent account on 01.02.2024: a payment of 31.01.2024
    // gets the old one, a payment of 10.02.2024 the current one.
    const QString old = u"30101810100000000101"_s;
    const QString current = u"30101810000000000201"_s;
    QTest::newRow("empty rows, after the account changed")
        << u"10.02.2024"_s << QString() << QString() << u"044525101"_s << false << QString() << Zarya << current;
    QTest::newRow("empty rows, before it changed")
        << u"31.01.2024"_s << QString() << QString() << u"044525101"_s << false << QString() << Zarya << old;
    QTest::newRow("treasury")
        << u"10.02.2024"_s << QString() << QString() << u"004525988"_s << false << QString()
        << u"ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"_s << u"40102810600370000003"_s;
    // A name that differs only in case counts as the same: it is neither asked about nor
    // rewritten, even after a yes. The question names the account alone.
    QTest::newRow("name typed in other case, old account typed, replaced")
        << u"10.02.2024"_s << u"пао \"банк заря\""_s << old << u"044525101"_s << true
        << u"Заменить по справочнику БИК?\rКорр. счет: «%1» на «%2»"_s.arg(old, current) << u"пао \"банк заря\""_s
        << current;
    // The answer No keeps the typed name, but the account row was empty and is filled all the
    // same.
    QTest::newRow("other name typed, kept")
        << u"10.02.2024"_s << u"Банк Заря"_s << QString() << u"044525101"_s << false
        << u"Заменить по справочнику БИК?\rНаименование банка получателя платежа: «Банк Заря» на «%1»"_s.arg(Zarya)
        << u"Банк Заря"_s << current;
    QTest::newRow("unknown BIK") << u"10.02.2024"_s << QString() << QString() << u"044525999"_s << false
                                 << QString() << QString() << QString();
}

// The BIK typed and left with Tab fills the empty rows at once and asks
// before it replaces what was typed.
void TestBikDirectoryWindow::fillByKeys()
{
    QFETCH(QString, date);
    QFETCH(QString, bank);
    QFETCH(QString, corr);
    QFETCH(QString, bik);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QString, bankAfter);
    QFETCH(QString, corrAfter);
    start(true);
    StringGrid *SG = Form1->SG;
    // The date has to be there before the BIK is typed, because it decides which account is filled
    // in.
    SG->SetCells(1, fields::Date, date);
    SG->SetCells(1, fields::BankName, bank);
    SG->SetCells(1, fields::CorrAccount, corr);
    // Cleared after the cells are set up, so that the check below sees only what the typing and
    // filling did.
    Modified = false;
    m_dlg->answers = {yes};

    typeIntoCell(fields::Bik, bik);
    QCOMPARE(SG->Cells(1, fields::Bik), bik);
    QVERIFY(m_dlg->questions.isEmpty()); // nothing asked while the keys come
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The whole list is compared, so a second question would fail the test as well.
    QCOMPARE(m_dlg->questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(SG->Row(), int(fields::CorrAccount)); // Tab went on down the rows
    QCOMPARE(SG->Cells(1, fields::BankName), bankAfter);
    QCOMPARE(SG->Cells(1, fields::CorrAccount), corrAfter);
    QVERIFY(Modified);

    // Left again untouched, it asks nothing more.
    typeIntoCell(fields::Bik, QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The list was not cleared, so it still holds the one question from the first time, if there
    // was one.
    QCOMPARE(m_dlg->questions.size(), question.isEmpty() ? 0 : 1);
}

void TestBikDirectoryWindow::warningsByDate_data()
{
    QTest::addColumn<QStringList>("payment"); // BIK, bank, correspondent account, date
    QTest::addColumn<QStringList>("tips");    // the bank's rows' tooltips: name, BIK, account

    // 02.04.2024 is a month and a day after the directory's 01.03.2024, just past the limit.
    const QString stale = u"справочник БИК на 01.03.2024 старше даты платежа больше чем на месяц; обновите его"_s;
    QTest::newRow("good standing")
        << QStringList{u"044525101"_s, Zarya, u"30101810000000000201"_s, u"10.02.2024"_s}
        << QStringList{QString(), QString(), QString()};
    // The closing day itself already counts as closed. The licence rows below test the same edge
    // from both sides: 15.01.2024 warns, 14.01.2024 does not.
    QTest::newRow("old account the day it closed")
        << QStringList{u"044525101"_s, Zarya, u"30101810100000000101"_s, u"01.02.2024"_s}
        << QStringList{QString(), QString(), u"корр. счёт закрыт с 01.02.2024; действующий: 30101810000000000201"_s};
    QTest::newRow("licence revoked, and the bank's name")
        << QStringList{u"044525104"_s, u"КБ Причал"_s, u"30101810000000000104"_s, u"15.01.2024"_s}
        << QStringList{u"в справочнике БИК: «ООО КБ \"ПРИЧАЛ\"»"_s, u"у банка отозвана лицензия с 15.01.2024"_s,
                       QString()};
    QTest::newRow("the day before the licence went")
        << QStringList{u"044525104"_s, u"ООО КБ \"ПРИЧАЛ\""_s, u"30101810000000000104"_s, u"14.01.2024"_s}
        << QStringList{QString(), QString(), QString()};
    QTest::newRow("stale directory, said by the BIK alone")
        << QStringList{u"044525101"_s, Zarya, u"30101810000000000201"_s, u"02.04.2024"_s}
        << QStringList{QString(), stale, QString()};
    // Both warnings share one tooltip, the missing BIK first. The name and the account get none,
    // having no entry to be compared with.
    QTest::newRow("unknown BIK and stale")
        << QStringList{u"044525999"_s, Zarya, u"30101810000000000201"_s, u"02.04.2024"_s}
        << QStringList{QString(), u"БИК нет в справочнике БИК\n"_s + stale, QString()};
}

// The grid's tooltips as the values change, each by the payment's date.
void TestBikDirectoryWindow::warningsByDate()
{
    QFETCH(QStringList, payment);
    QFETCH(QStringList, tips);
    start(true);
    const std::array<QString, fields::Count> v = Payment(payment[0], payment[1], payment[2], payment[3]);
    for (int r = 0; r < fields::Count; ++r)
        Form1->SG->SetCells(1, r, v[size_t(r)]);
    // The outer parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE((QStringList{TipOf(1, fields::BankName), TipOf(1, fields::Bik), TipOf(1, fields::CorrAccount)}), tips);
    for (int r = 0; r < fields::Count; ++r)
        if (r != fields::BankName && r != fields::Bik && r != fields::CorrAccount)
            QVERIFY2(TipOf(1, r).isEmpty(), qPrintable(TipOf(1, r)));
}

// Each entry by its own date; a stale directory said once, over the BIK's column.
void TestBikDirectoryWindow::journalView()
{
    start(true);
    // A journal line is a date, then the payment's fields, parted by "|" in windows-1251 and ended
    // by CR LF. The leading date puts field f in column f + 1, and it is the same in every line,
    // so differing warnings can only come from the payment's own date.
    const auto line = [](const std::array<QString, fields::Count> &v) {
        return QStringEncoder("windows-1251").encode(u"01.01.2024|"_s + QStringList(v.begin(), v.end()).join(u'|')) +
               "\r\n";
    };
    // The first two entries differ only in the date, the day before the bank was struck off and
    // the day itself. The third is dated late enough to make the directory stale.
    const QByteArray journal =
        line(Payment(u"044525105"_s, u"АО \"ОКТАБАНК\""_s, u"30101810300000000105"_s, u"14.02.2024"_s)) +
        line(Payment(u"044525105"_s, u"АО \"ОКТАБАНК\""_s, u"30101810300000000105"_s, u"15.02.2024"_s)) +
        line(Payment(u"044525102"_s, QString(), QString(), u"02.04.2024"_s));
    // Needs start() first, which has installed the directory and moved to the scratch folder the
    // journal is written in. It replaces Form1, so the new window has to be activated again.
    m_w->RestartWith(journal);
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(ViewMode, ViewJournal);
    // Entry n sits on row n (newest first in view is the sorting's, not the rows').
    QCOMPARE(TipOf(fields::Bik + 1, 1), QString());
    QCOMPARE(TipOf(fields::Bik + 1, 2), u"банк исключён из справочника БИК с 15.02.2024"_s);
    QCOMPARE(TipOf(fields::CorrAccount + 1, 2), u"корр. счёт закрыт с 15.02.2024"_s);
    // The third entry is the stale one, yet its own cell stays silent; row 0 below is the header,
    // which speaks for the whole column.
    QCOMPARE(TipOf(fields::Bik + 1, 3), QString());
    QCOMPARE(TipOf(fields::Bik + 1, 0),
             u"справочник БИК на 01.03.2024 старше даты платежа больше чем на месяц; обновите его"_s);
}

// Without a directory the window checks as it always did.
void TestBikDirectoryWindow::withoutDirectory()
{
    start(false);
    // With the directory this BIK and account draw warnings on this very date, as journalView()
    // shows; here no row may have one.
    const std::array<QString, fields::Count> v =
        Payment(u"044525105"_s, u"Любой банк"_s, u"30101810300000000105"_s, u"15.02.2024"_s);
    for (int r = 0; r < fields::Count; ++r)
        Form1->SG->SetCells(1, r, v[size_t(r)]);
    for (int r = 0; r < fields::Count; ++r)
        QVERIFY2(TipOf(1, r).isEmpty(), qPrintable(TipOf(1, r)));
    // One key changes the BIK before Tab leaves the row, so the lookup has its occasion but
    // nothing to look in.
    typeIntoCell(fields::Bik, u"4"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(m_dlg->questions.isEmpty());
    QVERIFY(Form1->N11->toolTip().endsWith(u"не загружен"_s));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestBikDirectoryWindow)
#include "tst_bikdirectory_window.moc"
