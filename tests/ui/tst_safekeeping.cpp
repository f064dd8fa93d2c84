// No road loses a typed payment, and a full journal can be managed: the
// question about unsaved typing on every way out, the save that says where
// it went, several entries deleted at once, the menu's keys. Keys and clicks
// go through the window system to the focused widget of the shown window;
// the program's real message boxes are answered the same way.

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "core/fields.h"
#include "core/formats.h"
#include "core/journal.h"
#include "core/journalfile.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/countingprint.h"
#include "tests/support/keys.h"
#include "tests/support/strict.h"
#include "tests/support/typing.h"
#include "tests/support/windows.h"
#include "ui/globals.h"
#include "ui/printing.h"
#include "ui/stringgrid.h"

using namespace Qt::StringLiterals;

namespace {

const QString UnsavedQuestion = u"Вы не сохранили введенные данные.\nСохранить?"_s;
const QString FullJournal = u"Журнал полностью заполнен.\nУдалите ненужные данные."_s;

// How a way out is taken.
enum class Way { CtrlJ, CtrlQ, CloseBox, ExitButton };

// Answers a box as a user does: "Esc" and "Enter" by key, anything else a
// click on the button of that text.
void Answer(QWidget *box, const QString &answer)
{
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == box);
    if (answer == u"Esc"_s || answer == u"Enter"_s) {
        PressKeys({answer == u"Esc"_s ? u"Escape"_s : u"Return"_s});
        return;
    }
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (QString(b->text()).remove(u'&') == answer)
            return ClickAt(b, b->rect().center());
    QFAIL(qPrintable(u"no button "_s + answer));
}

// A window manager gives the main window the activation back when a box has
// gone; the offscreen platform runs none.
void BackToTheWindow()
{
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

// A journal of `count` payments, each its payer numbered.
QByteArray JournalOf(int count)
{
    JournalTable t;
    MarkAllFree(t);
    for (int i = 0; i < count; ++i) {
        JournalEntry &e = t[size_t(i)];
        e.s[0] = u"01.12.2026"_s;
        e.s[1 + fields::Recipient] = u"УФК по г. Москве"_s;
        e.s[1 + fields::Payer] = u"Петров Пётр %1"_s.arg(i + 1);
        e.s[1 + fields::Amount] = u"1500"_s;
        e.s[1 + fields::Date] = u"01.12.2026"_s;
    }
    return SerializeJournal(t);
}

// A click on a row of the journal table, with modifiers.
void ClickRow(int row, Qt::KeyboardModifiers modifiers = {})
{
    StringGrid *SG = Form1->SG;
    SG->scrollTo(SG->model()->index(row - 1, 0));
    const QRect r = SG->visualRect(SG->model()->index(row - 1, 0));
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, modifiers,
                      SG->viewport()->mapTo(Form1, r.center()));
}

} // namespace

class TestSafekeeping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void waysOut_data();
    void waysOut();
    void saveSaysWhereAndAsksBeforeTwice();
    void aThousandEntries();
    void malformedAmountIsNotPrinted_data();
    void malformedAmountIsNotPrinted();
    void menuKeys();

private:
    void startWith(const QByteArray &journal);
    std::unique_ptr<Windows> m_w;
    CountingPrintSetup m_print;
};

void TestSafekeeping::init()
{
    FailOnUnexpectedWarnings();
    m_print.asked = 0;
}

void TestSafekeeping::cleanup() { m_w.reset(); }

void TestSafekeeping::startWith(const QByteArray &journal)
{
    m_w = std::make_unique<Windows>();
    if (!journal.isEmpty())
        m_w->RestartWith(journal);
    Form1->PrintDialog1 = &m_print;
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void TestSafekeeping::waysOut_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QStringList>("answers"); // to each box in turn
    QTest::addColumn<QString>("view");        // "closed" once the window is gone
    QTest::addColumn<int>("saved");           // entries afterwards

    const int full = JournalCapacity;
    QTest::newRow("Ctrl+J, Esc stays") << 0 << Way::CtrlJ << QStringList{u"Esc"_s} << ViewAdd << 0;
    QTest::newRow("Ctrl+J, Отмена stays") << 0 << Way::CtrlJ << QStringList{u"Отмена"_s} << ViewAdd << 0;
    QTest::newRow("Ctrl+J, Да saves") << 0 << Way::CtrlJ << QStringList{u"Да"_s} << ViewJournal << 1;
    QTest::newRow("Ctrl+J, Нет saves nothing")
        << 0 << Way::CtrlJ << QStringList{u"Нет"_s} << ViewJournal << 0;
    QTest::newRow("Ctrl+J, Да into a full journal keeps the form")
        << full << Way::CtrlJ << QStringList{u"Enter"_s, u"Enter"_s} << ViewAdd << full;
    QTest::newRow("Ctrl+J, Нет into a full journal")
        << full << Way::CtrlJ << QStringList{u"Нет"_s} << ViewJournal << full;
    QTest::newRow("Ctrl+Q, Esc stays") << 0 << Way::CtrlQ << QStringList{u"Esc"_s} << ViewAdd << 0;
    QTest::newRow("Ctrl+Q, Да saves and closes")
        << 0 << Way::CtrlQ << QStringList{u"Да"_s} << u"closed"_s << 1;
    QTest::newRow("Ctrl+Q, Да into a full journal stays")
        << full << Way::CtrlQ << QStringList{u"Да"_s, u"Enter"_s} << ViewAdd << full;
    QTest::newRow("close box, Отмена stays")
        << 0 << Way::CloseBox << QStringList{u"Отмена"_s} << ViewAdd << 0;
    QTest::newRow("close box, Нет closes") << 0 << Way::CloseBox << QStringList{u"Нет"_s} << u"closed"_s << 0;
    QTest::newRow("exit button, Esc stays") << 0 << Way::ExitButton << QStringList{u"Esc"_s} << ViewAdd << 0;
    QTest::newRow("exit button, Нет closes")
        << 0 << Way::ExitButton << QStringList{u"Нет"_s} << u"closed"_s << 0;
}

void TestSafekeeping::waysOut()
{
    QFETCH(int, entries);
    QFETCH(Way, way);
    QFETCH(QStringList, answers);
    QFETCH(QString, view);
    QFETCH(int, saved);
    startWith(JournalOf(entries));
    PressKeys({u"'Сидоров'"_s, u"Return"_s});
    QVERIFY(Modified);

    BoxWatcher boxes;
    QStringList left = answers;
    boxes.onBox = [&left](QWidget *box) {
        if (!left.isEmpty())
            Answer(box, left.takeFirst());
    };
    switch (way) {
    case Way::CtrlJ:
        PressKeys({u"Ctrl+J"_s});
        break;
    case Way::CtrlQ:
        PressKeys({u"Ctrl+Q"_s});
        break;
    case Way::CloseBox:
        Form1->windowHandle()->close(); // what the window manager does for the close box
        break;
    case Way::ExitButton:
        ClickAt(Form1->bexit, Form1->bexit->rect().center());
        break;
    }
    QVERIFY(left.isEmpty());
    QCOMPARE(boxes.texts.constFirst(), UnsavedQuestion);
    if (answers.size() > 1)
        QCOMPARE(boxes.texts.at(1), FullJournal);
    QCOMPARE(boxes.texts.size(), answers.size());
    QCOMPARE(EntryCount(Journal), saved);
    if (view == u"closed"_s) {
        QVERIFY(!Form1->isVisible());
        return;
    }
    QVERIFY(Form1->isVisible());
    QCOMPARE(ViewMode, view);
    // Back from the journal without taking an entry: the payment as typed,
    // with its date.
    BackToTheWindow();
    if (view == ViewJournal)
        PressKeys({u"Escape"_s});
    QCOMPARE(ViewMode, ViewAdd);
    QCOMPARE(Form1->SG->Cells(1, fields::Recipient), u"Сидоров"_s);
    QCOMPARE(Form1->SG->Cells(1, fields::Date), TodayText());
    // Unsaved still, unless it was saved.
    QCOMPARE(Modified, saved == entries);
    QCOMPARE(Form1->focusWidget(), Form1->SG);
}

void TestSafekeeping::saveSaysWhereAndAsksBeforeTwice()
{
    startWith(JournalOf(16));
    PressKeys({u"'Сидоров'"_s, u"Return"_s, u"Ctrl+S"_s});
    QCOMPARE(EntryCount(Journal), 17);
    QVERIFY(Form1->saveNote->isVisible());
    QCOMPARE(Form1->saveNote->text(), u"Сохранено: запись 17 из 1000"_s);
    // In the window, over no cell, control or menu.
    const auto inWindow = [](const QWidget *w) { return QRect(w->mapTo(Form1, QPoint(0, 0)), w->size()); };
    const QRect note = inWindow(Form1->saveNote);
    QVERIFY(Form1->rect().contains(note));
    for (const QWidget *w : {static_cast<QWidget *>(Form1->SG), static_cast<QWidget *>(Form1->p1)})
        QVERIFY2(!note.intersects(inWindow(w)), qPrintable(w->objectName()));
    for (QAction *menu : Form1->MainMenu1->actions())
        QVERIFY2(!Form1->saveNote->geometry().intersects(Form1->MainMenu1->actionGeometry(menu)),
                 qPrintable(menu->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->saveNote->isVisible(), 20000);

    // The same payment again: asked first, «Нет» (Esc) stores nothing.
    BoxWatcher boxes;
    QStringList left{u"Esc"_s, u"Enter"_s};
    boxes.onBox = [&left](QWidget *box) { Answer(box, left.takeFirst()); };
    PressKeys({u"Ctrl+S"_s});
    QCOMPARE(boxes.texts,
             QStringList{
                 u"Этот платёж уже сохранён: запись 17 от %1.\nСохранить его ещё раз?"_s.arg(TodayText())});
    QCOMPARE(EntryCount(Journal), 17);
    QVERIFY(!Form1->saveNote->isVisible());
    BackToTheWindow();
    PressKeys({u"Ctrl+S"_s}); // «Да»
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(EntryCount(Journal), 18);
    QCOMPARE(Form1->saveNote->text(), u"Сохранено: запись 18 из 1000"_s);
}

void TestSafekeeping::aThousandEntries()
{
    startWith(JournalOf(JournalCapacity));
    StringGrid *SG = Form1->SG;
    PressKeys({u"Ctrl+J"_s}); // nothing typed: no question
    QCOMPARE(ViewMode, ViewJournal);
    // The newest entry at once, the payer and the amount readable beside
    // the creation date, the file's order kept.
    QCOMPARE(SG->Row(), JournalCapacity);
    QVERIFY(SG->viewport()->rect().contains(SG->visualRect(SG->currentIndex())));
    const QHeaderView *header = SG->horizontalHeader();
    for (const int col : {1 + fields::Payer, 1 + fields::Amount}) {
        const int right = header->sectionViewportPosition(col) + header->sectionSize(col);
        QVERIFY2(right <= SG->viewport()->width(), qPrintable(SG->Cells(col, 0)));
        QVERIFY(header->sectionSize(col) >= SG->fontMetrics().horizontalAdvance(SG->Cells(col, 1000)));
    }
    QCOMPARE(SG->Cells(1 + fields::Payer, 1), u"Петров Пётр 1"_s);

    BoxWatcher boxes;
    QStringList left;
    boxes.onBox = [&left](QWidget *box) { Answer(box, left.takeFirst()); };
    // One entry: its question names it.
    left = {u"Esc"_s};
    PressKeys({u"Delete"_s});
    QCOMPARE(boxes.texts.last(), u"Удалить запись 1000: Петров Пётр 1000, 1 500,00 от 01.12.2026?"_s);
    QCOMPARE(EntryCount(Journal), JournalCapacity);
    BackToTheWindow();
    // Shift and the arrows: three at once, one question.
    left = {u"Да"_s};
    PressKeys({u"Shift+Up"_s, u"Shift+Up"_s, u"Delete"_s});
    QCOMPARE(boxes.texts.last(),
             u"Удалить 3 записи?\nПервая из них — запись 998: Петров Пётр 998, 1 500,00 от 01.12.2026."_s);
    QCOMPARE(EntryCount(Journal), 997);
    QCOMPARE(SG->Row(), 997);
    BackToTheWindow();
    // Ctrl with clicks: entries apart.
    left = {u"Enter"_s};
    ClickRow(5);
    ClickRow(7, Qt::ControlModifier);
    ClickRow(21, Qt::ControlModifier);
    PressKeys({u"Delete"_s});
    QCOMPARE(boxes.texts.last(),
             u"Удалить 3 записи?\nПервая из них — запись 5: Петров Пётр 5, 1 500,00 от 01.12.2026."_s);
    QCOMPARE(EntryCount(Journal), 994);
    QCOMPARE(Journal[4].s[1 + fields::Payer], u"Петров Пётр 6"_s);
    QCOMPARE(Journal[5].s[1 + fields::Payer], u"Петров Пётр 8"_s);
    QCOMPARE(Journal[18].s[1 + fields::Payer], u"Петров Пётр 22"_s);
    BackToTheWindow();
    // Ctrl+A: all of them.
    left = {u"Да"_s};
    PressKeys({u"Ctrl+A"_s, u"Delete"_s});
    QCOMPARE(boxes.texts.last(),
             u"Удалить 994 записи?\nПервая из них — запись 1: Петров Пётр 1, 1 500,00 от 01.12.2026."_s);
    QCOMPARE(EntryCount(Journal), 0);
    QCOMPARE(SG->RowCount(), 2);
    // The file goes with the last entry.
    QVERIFY(!QFile::exists(JournalFileName));
}

void TestSafekeeping::malformedAmountIsNotPrinted_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("tip");
    const QString extra = u"Неверный формат суммы: больше двух цифр после запятой"_s;
    QTest::newRow("four digits after the comma") << u"12,3456"_s << extra;
    QTest::newRow("three zeros after the comma") << u"12,000"_s << extra;
    QTest::newRow("a point") << u"12.50"_s << u"Неверный формат суммы"_s;
}

void TestSafekeeping::malformedAmountIsNotPrinted()
{
    QFETCH(QString, amount);
    QFETCH(QString, tip);
    startWith({});
    BoxWatcher boxes;
    boxes.onBox = PressEnterIn;
    // Told as the cell is left, and again by the print.
    PressKeys(QStringList(fields::Amount, u"Down"_s) + QStringList{u"'"_s + amount + u"'"_s, u"Return"_s});
    QTRY_COMPARE(boxes.texts, QStringList{u"Неверный формат суммы"_s});
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), amount);
    QCOMPARE(Form1->SG->item(fields::Amount, 1)->toolTip(), tip);
    BackToTheWindow();
    PressKeys({u"Ctrl+P"_s});
    QCOMPARE(boxes.texts, QStringList(2, u"Неверный формат суммы"_s));
    QCOMPARE(m_print.asked, 0);
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), amount);
}

void TestSafekeeping::menuKeys()
{
    startWith({});
    // F10: the first menu with its first item highlighted; Enter takes it.
    PressKeys({u"F10"_s});
    QTRY_VERIFY(Form1->N7->isVisible());
    QCOMPARE(Form1->N7->activeAction(), Form1->N8);
    PressKeys({u"Return"_s});
    QTRY_VERIFY(!Form1->N7->isVisible());
    QVERIFY(Form1->N8->isChecked());
    // «Выход» is the first menu's last item, and Ctrl+Q its key.
    QCOMPARE(Form1->N7->actions().constLast(), Form1->N9);
    QCOMPARE(Form1->N9->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    PressKeys({u"Ctrl+Q"_s}); // nothing typed: no question
    QTRY_VERIFY(!Form1->isVisible());
}

QTEST_MAIN(TestSafekeeping)
#include "tst_safekeeping.moc"
