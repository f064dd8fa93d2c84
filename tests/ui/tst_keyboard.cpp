// The program from the keyboard alone: the tool panel's commands and the
// menu by their keys, and finding a payment in a full journal. Keys go
// through the window system to the focused widget of the active window.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include "core/fields.h"
#include "core/journal.h"
#include "core/journalfile.h"
#include "core/journalformat.h"
#include "core/recipientrules.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/countingprint.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/keys.h"
#include "tests/support/samplepayment.h"
#include "tests/support/strict.h"
#include "tests/support/typing.h"
#include "tests/support/windows.h"
#include "ui/findbar.h"
#include "ui/globals.h"
#include "ui/printing.h"
#include "ui/stringgrid.h"

using namespace Qt::StringLiterals;

namespace {

enum class Origin { Grid, Editor, FontBox, SizeBox, StatusBox };

// What a key did, in words, for a table row to expect.
QString outcome(const CountingPrintSetup &print)
{
    if (print.asked > 0)
        return u"print dialog"_s;
    if (Form1->N7->isVisible())
        return u"menu"_s;
    if (EntryCount(Journal) > 0)
        return u"saved"_s;
    if (ViewMode == ViewJournal)
        return Form1->findBar->isHidden() ? u"journal"_s : u"find bar"_s;
    if (Form3->isVisible())
        return u"preview"_s;
    return u"entry"_s;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void commandKeys_data();
    void commandKeys();
    void keysInTheJournalView_data();
    void keysInTheJournalView();
    void altReachesTheMenu();
    void findInAFullJournal();
    void foundRowInTheActiveColours_data();
    void foundRowInTheActiveColours();
    void findWalksTheWholeJournal_data();
    void findWalksTheWholeJournal();
    void enpDetails_data();
    void enpDetails();
    void staleTemplatesInTheJournal();

private:
    void startWith(const QByteArray &journal);
    std::unique_ptr<FakeDialogs> m_dlg;
    std::unique_ptr<Windows> m_w;
    CountingPrintSetup m_print;
};

void TestKeyboard::init()
{
    FailOnUnexpectedWarnings();
    m_print.asked = 0;
}

void TestKeyboard::cleanup()
{
    m_w.reset();
    m_dlg.reset();
}

void TestKeyboard::startWith(const QByteArray &journal)
{
    m_dlg = std::make_unique<FakeDialogs>();
    m_w = std::make_unique<Windows>();
    if (!journal.isEmpty())
        m_w->RestartWith(journal);
    Form1->PrintDialog1 = &m_print;
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void TestKeyboard::commandKeys_data()
{
    QTest::addColumn<Origin>("origin");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    const QList<std::pair<const char *, Origin>> origins = {{"grid", Origin::Grid},
                                                            {"open editor", Origin::Editor},
                                                            {"font box", Origin::FontBox},
                                                            {"size box", Origin::SizeBox},
                                                            {"status selector", Origin::StatusBox}};
    const QList<std::pair<QString, QString>> commands = {
        {u"Ctrl+S"_s, u"saved"_s},   {u"Ctrl+P"_s, u"print dialog"_s}, {u"F5"_s, u"preview"_s},
        {u"Ctrl+J"_s, u"journal"_s}, {u"Ctrl+F"_s, u"find bar"_s},     {u"F10"_s, u"menu"_s},
    };
    for (const auto &[name, origin] : origins)
        for (const auto &[keys, result] : commands)
            QTest::addRow("%s from the %s", qPrintable(keys), name) << origin << keys << result;
}

void TestKeyboard::commandKeys()
{
    QFETCH(Origin, origin);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    startWith({});
    // A valid amount: the print command goes on to its dialog.
    ClickValueCell(fields::Amount);
    PressKeys({u"'100'"_s, u"Return"_s});
    switch (origin) {
    case Origin::Grid:
        ClickValueCell(fields::Recipient);
        break;
    case Origin::Editor:
        ClickValueCell(fields::Recipient);
        PressKeys({u"'Typed'"_s});
        QVERIFY(Form1->SG->EditorOpen());
        break;
    case Origin::FontBox:
        Form1->fcb->setFocus(Qt::TabFocusReason);
        break;
    case Origin::SizeBox:
        Form1->cb->setFocus(Qt::TabFocusReason);
        break;
    case Origin::StatusBox:
        ClickValueCell(fields::Status);
        QCOMPARE(QApplication::focusWidget(), Form1->CBStatus);
        break;
    }
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    PressKeys({keys});
    QCOMPARE(outcome(m_print), result);
    // The open edit was ended first, with its value in the cell.
    QVERIFY(!Form1->SG->EditorOpen());
    if (origin == Origin::Editor && result == u"saved"_s)
        QCOMPARE(Journal[0].s[1 + fields::Recipient], u"Typed"_s);
    if (result == u"find bar"_s)
        QCOMPARE(QApplication::focusWidget(), Form1->findBar->edit);
    if (result == u"menu"_s)
        PressKeys({u"Escape"_s}); // the menu closes, the window stays
    QVERIFY(m_dlg->errors.isEmpty());
}

void TestKeyboard::keysInTheJournalView_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("entries");
    QTest::newRow("Esc goes back to entry") << QStringList{u"Escape"_s} << ViewAdd << 2;
    QTest::newRow("Ctrl+J goes back to entry") << QStringList{u"Ctrl+J"_s} << ViewAdd << 2;
    QTest::newRow("Esc closes the find bar first")
        << QStringList{u"Ctrl+F"_s, u"Escape"_s} << ViewJournal << 2;
    QTest::newRow("Enter takes the entry") << QStringList{u"Down"_s, u"Return"_s} << ViewAdd << 2;
    QTest::newRow("keypad Enter takes the entry") << QStringList{u"Down"_s, u"Num+Enter"_s} << ViewAdd << 2;
    QTest::newRow("Delete deletes it") << QStringList{u"Delete"_s} << ViewJournal << 1;
    // Keys of the entry view do nothing here.
    QTest::newRow("Ctrl+S, Ctrl+P, F5") << QStringList{u"Ctrl+S"_s, u"Ctrl+P"_s, u"F5"_s} << ViewJournal << 2;
}

void TestKeyboard::keysInTheJournalView()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, view);
    QFETCH(int, entries);
    JournalTable t;
    MarkAllFree(t);
    for (int i = 0; i < 2; ++i) {
        t[size_t(i)].s[0] = u"01.02.2026"_s;
        t[size_t(i)].s[1] = u"Получатель %1"_s.arg(i + 1);
    }
    startWith(SerializeJournal(t));
    // The real boxes: the delete's question is answered Yes with Enter.
    m_dlg.reset();
    BoxWatcher boxes;
    boxes.onBox = PressEnterIn;
    ClickValueCell(fields::Recipient);
    PressKeys({u"Ctrl+J"_s});
    QCOMPARE(ViewMode, ViewJournal);
    QCOMPARE(QApplication::focusWidget(), Form1->SG);
    PressKeys(keys);
    QCOMPARE(ViewMode, view);
    QCOMPARE(EntryCount(Journal), entries);
    QCOMPARE(boxes.texts, keys.contains(u"Delete"_s) ? QStringList{u"Удалить запись 2?"_s} : QStringList());
    QCOMPARE(m_print.asked, 0);
    QVERIFY(!Form3->isVisible());
    if (view == ViewAdd && keys.contains(u"Down"_s))
        QCOMPARE(Form1->SG->Cells(1, fields::Recipient), u"Получатель 2"_s);
    if (keys.contains(u"Ctrl+F"_s)) {
        QVERIFY(Form1->findBar->isHidden());
        QCOMPARE(QApplication::focusWidget(), Form1->SG);
    }
}

void TestKeyboard::altReachesTheMenu()
{
    startWith({});
    ClickValueCell(fields::Recipient);
    keys_detail::press(Qt::Key_Alt, Qt::AltModifier, QString());
    QCOMPARE(Form1->MainMenu1->activeAction(), Form1->N7->menuAction());
    PressKeys({u"Down"_s});
    QTRY_VERIFY(Form1->N7->isVisible());
    PressKeys({u"Escape"_s, u"Escape"_s});
    QTRY_VERIFY(!Form1->N7->isVisible());
    QCOMPARE(Form1->SG->Cells(1, fields::Recipient), QString());
}

void TestKeyboard::findInAFullJournal()
{
    // A thousand payments alike but for the payer; three of them one family
    // written three ways.
    JournalTable t;
    MarkAllFree(t);
    for (int i = 0; i < JournalCapacity; ++i) {
        JournalEntry &e = t[size_t(i)];
        e.s[0] = u"01.02.2026"_s;
        for (int k = 1; k < JournalEntryStrings; ++k)
            e.s[size_t(k)] = u"УФК по г. Москве"_s;
        e.s[1 + fields::Payer] = u"Плательщик %1"_s.arg(i + 1);
    }
    t[9].s[1 + fields::Payer] = u"Ёлкин Пётр"_s;
    t[499].s[1 + fields::Payer] = u"ЕЛКИН П. С."_s;
    t[899].s[1 + fields::Payer] = u"елкина анна"_s;
    startWith(SerializeJournal(t));
    ClickValueCell(fields::Recipient);
    PressKeys({u"Ctrl+F"_s});
    QCOMPARE(ViewMode, ViewJournal);
    QCOMPARE(QApplication::focusWidget(), Form1->findBar->edit);
    QLabel *status = Form1->findBar->status;
    const auto at = [] { return Form1->SG->Row(); };

    // Typing moves to the first entry holding the text, onto its column.
    PressKeys({u"'ёлк'"_s});
    QCOMPARE(at(), 10);
    QCOMPARE(Form1->SG->Col(), 1 + fields::Payer);
    QCOMPARE(status->text(), QString());
    PressKeys({u"'ин'"_s}); // still this one
    QCOMPARE(at(), 10);
    // Enter and F3 go on, wrapping at the end; Shift+F3 goes back.
    PressKeys({u"Return"_s});
    QCOMPARE(at(), 500);
    PressKeys({u"F3"_s});
    QCOMPARE(at(), 900);
    PressKeys({u"F3"_s});
    QCOMPARE(at(), 10);
    PressKeys({u"Shift+F3"_s});
    QCOMPARE(at(), 900);
    PressKeys({u"Shift+F3"_s, u"Shift+F3"_s});
    QCOMPARE(at(), 10);
    // Nothing holds it: said, and the highlight stays.
    PressKeys({u"'x'"_s});
    QCOMPARE(status->text(), u"не найдено"_s);
    QCOMPARE(at(), 10);
    PressKeys({u"Backspace"_s});
    QCOMPARE(status->text(), QString());
    // Any column, and the whole journal: the last entry's own number.
    Form1->findBar->edit->clear();
    PressKeys({u"'щик 1000'"_s});
    QCOMPARE(at(), 1000);

    // Esc closes the bar; Enter then takes the highlighted entry as before.
    PressKeys({u"Escape"_s});
    QVERIFY(Form1->findBar->isHidden());
    QCOMPARE(at(), 1000);
    PressKeys({u"Return"_s});
    QCOMPARE(ViewMode, ViewAdd);
    QCOMPARE(Form1->SG->Cells(1, fields::Payer), u"Плательщик 1000"_s);
    QVERIFY(m_dlg->messages.isEmpty());
}

void TestKeyboard::findWalksTheWholeJournal_data()
{
    // A journal of `entries` payments where entry `first` alone holds "www"
    // and entry `only` alone holds "qqq"; "qqq" is typed from the entry that
    // holds "www", or from the newest when `first` is 0, then `keys`, which
    // stay on the one match.
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("only");
    QTest::addColumn<QStringList>("keys");
    for (const QString &key : {u"F3"_s, u"Shift+F3"_s, u"Return"_s})
        QTest::addRow("%s from the only match comes round to it", qPrintable(key))
            << JournalCapacity << 0 << 500 << QStringList{key};
    QTest::newRow("F3 in a journal of one entry") << 1 << 0 << 1 << QStringList{u"F3"_s};
    QTest::newRow("typed from the first entry: the last of a full journal")
        << JournalCapacity << 1 << JournalCapacity << QStringList();
}

// The search looks at every entry, the highlighted one last.
void TestKeyboard::findWalksTheWholeJournal()
{
    QFETCH(int, entries);
    QFETCH(int, first);
    QFETCH(int, only);
    QFETCH(QStringList, keys);
    JournalTable t;
    MarkAllFree(t);
    for (int i = 0; i < entries; ++i) {
        JournalEntry &e = t[size_t(i)];
        e.s[0] = u"01.02.2026"_s;
        e.s[1 + fields::Payer] = u"Плательщик %1"_s.arg(i + 1);
    }
    if (first > 0)
        t[size_t(first - 1)].s[1 + fields::Recipient] = u"www"_s;
    t[size_t(only - 1)].s[1 + fields::PaymentName] = u"qqq"_s;
    startWith(SerializeJournal(t));
    ClickValueCell(fields::Recipient);
    PressKeys({u"Ctrl+F"_s});
    QCOMPARE(ViewMode, ViewJournal);
    QLabel *status = Form1->findBar->status;
    if (first > 0) {
        PressKeys({u"'www'"_s});
        QCOMPARE(Form1->SG->Row(), first);
        PressKeys({u"Backspace"_s, u"Backspace"_s, u"Backspace"_s});
    }
    PressKeys({u"'qqq'"_s});
    QCOMPARE(status->text(), QString());
    QCOMPARE(Form1->SG->Row(), only);
    PressKeys(keys);
    QCOMPARE(status->text(), QString());
    QCOMPARE(Form1->SG->Row(), only);
    QCOMPARE(Form1->SG->Col(), 1 + fields::PaymentName);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"

void TestKeyboard::foundRowInTheActiveColours_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("Fusion") << u"Fusion"_s;
    QTest::newRow("Windows") << u"Windows"_s;
}

// With the find bar's line taking the keys, the found entry's row is in the
// active selection colours, not in the inactive ones (light grey on white on
// Windows, as this palette has them).
void TestKeyboard::foundRowInTheActiveColours()
{
    QFETCH(QString, style);
    const QString oldStyle = QApplication::style()->name();
    const QPalette oldPalette = QApplication::palette();
    const auto restore = qScopeGuard([&] {
        m_w.reset();
        QApplication::setStyle(oldStyle);
        QApplication::setPalette(oldPalette);
    });
    QApplication::setStyle(style);
    QPalette palette = QApplication::style()->standardPalette();
    const QColor highlight(0, 120, 215);
    palette.setColor(QPalette::Active, QPalette::Highlight, highlight);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(240, 240, 240));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(palette);

    JournalTable t;
    MarkAllFree(t);
    // Payments with nothing wrong: a tinted cell has a highlight of its own.
    const auto sample = SamplePayment();
    for (int i = 0; i < 5; ++i) {
        JournalEntry &e = t[size_t(i)];
        e.s[0] = u"01.02.2026"_s;
        for (int k = 0; k < fields::Count; ++k)
            e.s[size_t(1 + k)] = sample[size_t(k)];
        e.s[1 + fields::Payer] = u"Плательщик %1"_s.arg(i + 1);
    }
    startWith(SerializeJournal(t));
    PressKeys({u"Ctrl+F"_s, u"'щик 3'"_s});
    QCOMPARE(QApplication::focusWidget(), Form1->findBar->edit);
    const int row = Form1->SG->Row();
    QCOMPARE(Form1->SG->Cells(1 + fields::Payer, row), u"Плательщик 3"_s);

    // Every cell of the row in view: its most common colour, the text's left out.
    const QImage shown = Form1->SG->viewport()->grab().toImage();
    const int fixed = Form1->SG->FixedRows();
    for (int col = 0; col < Form1->SG->ColCount(); ++col) {
        // Only what is in view: the table scrolls to the found column.
        const QRect cell =
            Form1->SG->visualRect(Form1->SG->model()->index(row - fixed, col)).intersected(shown.rect());
        if (cell.width() < 8)
            continue;
        QHash<QRgb, int> colours;
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
                ++colours[shown.pixel(x, y)];
        const auto most = std::max_element(colours.cbegin(), colours.cend());
        QVERIFY2(QColor(most.key()) == highlight,
                 qPrintable(u"column %1: %2"_s.arg(col).arg(QColor(most.key()).name())));
    }
}

void TestKeyboard::enpDetails_data()
{
    const QString account = u"03100643000000018500"_s;
    QTest::addColumn<QString>("kpp"); // typed before the command
    QTest::addColumn<QString>("okato");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("answer"); // to the question, if one comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("kppAfter");
    QTest::addColumn<QString>("okatoAfter");
    QTest::newRow("an empty recipient: filled without a question")
        << u""_s << u""_s << u""_s << false << false << u"770701001"_s << u"0"_s;
    QTest::newRow("the old KPP, replaced when the user agrees")
        << u"770801001"_s << u""_s << account << true << true << u"770701001"_s << u"0"_s;
    QTest::newRow("the old KPP, kept and marked when the user declines")
        << u"770801001"_s << u""_s << account << false << true << u"770801001"_s << u""_s;
    QTest::newRow("an OKTMO the payer knows stays")
        << u""_s << u"70701000"_s << u""_s << false << false << u"770701001"_s << u"70701000"_s;
}

// Ctrl+E fills the single tax payment's recipient and leaves the payer,
// the amount and the date as typed; it asks before it replaces a value.
void TestKeyboard::enpDetails()
{
    QFETCH(QString, kpp);
    QFETCH(QString, okato);
    QFETCH(QString, account);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QString, kppAfter);
    QFETCH(QString, okatoAfter);
    startWith({});
    const QString date = Form1->SG->Cells(1, fields::Date);
    for (const auto &[row, text] :
         {std::pair{int(fields::Kpp), kpp}, std::pair{int(fields::Okato), okato},
          std::pair{int(fields::Account), account}, std::pair{int(fields::Payer), u"Иванов Иван"_s},
          std::pair{int(fields::Amount), u"1500,00"_s}}) {
        if (text.isEmpty())
            continue;
        ClickValueCell(row);
        TypeText(text);
        PressKeys({u"Return"_s});
    }
    m_dlg->answers = {answer};
    PressKeys({u"Ctrl+E"_s});
    QCOMPARE(m_dlg->questions.size(), asked ? 1 : 0);
    const std::array<QString, fields::Count> enp = EnpDetails(QDate::currentDate());
    const bool filled = !asked || answer;
    QCOMPARE(Form1->SG->Cells(1, fields::Account), filled ? enp[fields::Account] : account);
    QCOMPARE(Form1->SG->Cells(1, fields::BankName), filled ? enp[fields::BankName] : QString());
    QCOMPARE(Form1->SG->Cells(1, fields::Kpp), kppAfter);
    QCOMPARE(Form1->SG->Cells(1, fields::Okato), okatoAfter);
    QCOMPARE(Form1->SG->Cells(1, fields::Payer), u"Иванов Иван"_s);
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), u"1500,00"_s);
    QCOMPARE(Form1->SG->Cells(1, fields::Date), date);
    // The old KPP beside the single tax payment's account is marked; the new one is not.
    const QTableWidgetItem *kppCell = Form1->SG->item(fields::Kpp, 1);
    const QString reason = kppCell ? kppCell->toolTip() : QString();
    QCOMPARE(reason.contains(u"770701001"_s), kppAfter == u"770801001"_s);
}

// Two payments saved from one template with the single tax payment's former
// KPP: the one dated before 05.12.2025 passes, the later one is tinted in the
// journal's view, and its tooltips say why.
void TestKeyboard::staleTemplatesInTheJournal()
{
    auto table = std::make_unique<JournalTable>();
    for (JournalEntry &e : *table)
        e.s[0] = FreeMarker;
    const std::array<QString, fields::Count> old = EnpDetails(QDate(2025, 11, 1));
    QCOMPARE(old[fields::Kpp], u"770801001"_s);
    for (const QString &date : {u"01.11.2025"_s, u"10.12.2025"_s}) {
        JournalEntry &e = (*table)[size_t(EntryCount(*table))];
        e.s[0] = date;
        for (int r = 0; r < fields::Count; ++r)
            e.s[size_t(r + 1)] = old[size_t(r)];
        e.s[1 + fields::Payer] = u"Иванов Иван"_s;
        e.s[1 + fields::Status] = u"01"_s;
        e.s[1 + fields::Amount] = u"100"_s;
        e.s[1 + fields::Date] = date;
    }
    startWith(SerializeJournal(*table));
    PressKeys({u"Ctrl+J"_s});
    QCOMPARE(ViewMode, ViewJournal);
    // Entry n is the table's row n - 1: the captions are its header.
    const auto tip = [](int entry, int column) {
        const QTableWidgetItem *it = Form1->SG->item(entry - 1, column);
        return it ? it->toolTip() : QString();
    };
    QCOMPARE(tip(1, 1 + fields::Kpp), QString());
    QCOMPARE(tip(1, 0), QString());
    QVERIFY2(tip(2, 1 + fields::Kpp).contains(u"770701001"_s), qPrintable(tip(2, 1 + fields::Kpp)));
    QVERIFY2(tip(2, 0).contains(u"КПП"_s), qPrintable(tip(2, 0)));
}
