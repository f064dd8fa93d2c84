// The entry grid: typing, the Modified flag and the payer-status selector.

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "core/fields.h"
#include "core/formats.h"
#include "render/page.h"
#include "render/qpaintercanvas.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/keys.h"
#include "tests/support/samplepayment.h"
#include "tests/support/strict.h"
#include "tests/support/typing.h"
#include "tests/support/windows.h"
#include "ui/globals.h"
#include "ui/stringgrid.h"

using namespace Qt::StringLiterals;

static QLineEdit *currentEditor()
{
    return qobject_cast<QLineEdit *>(Form1->SG->indexWidget(Form1->SG->currentIndex()));
}

// The printed page at 100 dpi, as the print command draws it.
static QImage printedPage(const PaymentInput &input)
{
    QImage page(827, 1169, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QPainterCanvas canvas(painter);
    DrawPrintedPage(canvas, input, 100, 100);
    return page;
}

// The control that has the keyboard focus, by its design name; the grid's
// cell editor counts as the grid.
static QString focusedControl()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (QStringList{u"SG"_s, u"fcb"_s, u"cb"_s, u"cbox"_s, u"CBStatus"_s}.contains(w->objectName()))
            return w->objectName();
    return QString();
}

// Values of the value column, by row; rows not named are empty, the date row
// holds today's date ("{today}" in a value).
using Values = QMap<int, QString>;

class TestEntryGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void aChangeIsAChange_data();
    void aChangeIsAChange();
    void typingReachesTheCellAtOnce();
    void escapeRestoresTheValue();
    void clickOnStatusShowsSelector();
    void choiceWritesTheCode_data();
    void choiceWritesTheCode();
    void clickElsewhereHides();
    void sameCellAgainAfterChoice();
    void typingAtTheSelector_data();
    void typingAtTheSelector();
    void arrowKeysPassTheStatusRow();
    void typedInnIsChecked_data();
    void typedInnIsChecked();
    void treasuryAccountsCarryNoKey_data();
    void treasuryAccountsCarryNoKey();
    void emptyFormIsNotTinted_data();
    void emptyFormIsNotTinted();
    void shownTooltipFollowsTheValue();
    void qrCodeCutShownWithTheCodeOn();
    void keysFromStartUp_data();
    void keysFromStartUp();

private:
    void clickCell(int col, int row);
    void activate();
    std::unique_ptr<FakeDialogs> m_dlg;
    std::unique_ptr<Windows> m_w;
};

void TestEntryGrid::init()
{
    FailOnUnexpectedWarnings();
    m_dlg = std::make_unique<FakeDialogs>();
    m_w = std::make_unique<Windows>();
    activate();
}

void TestEntryGrid::cleanup()
{
    m_w.reset();
    m_dlg.reset();
}

void TestEntryGrid::activate()
{
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void TestEntryGrid::clickCell(int col, int row)
{
    StringGrid *SG = Form1->SG;
    const QRect r = SG->visualRect(SG->model()->index(row - SG->FixedRows(), col));
    QTest::mouseClick(SG->viewport(), Qt::LeftButton, {}, r.center());
}

void TestEntryGrid::aChangeIsAChange_data()
{
    QTest::addColumn<QStringList>("edit"); // keys on the amount cell, which holds "1500,00"
    QTest::addColumn<QString>("amount");   // the amount afterwards
    QTest::addColumn<QString>("status");   // the status afterwards
    QTest::addColumn<bool>("asks");

    // Each edit with each way of leaving the cell, and each of the user's closes.
    const QList<std::pair<const char *, QStringList>> leaves{
        {"Tab", {u"Tab"_s}}, {"Return", {u"Return"_s}}, {"a click", {u"click"_s}}, {"nothing", {}}};
    struct Edit {
        const char *name;
        QStringList keys;
        QString amount;
        QString status;
        bool asks;
    };
    const QList<Edit> edits{
        {"a digit typed", {u"F2"_s, u"End"_s, u"'9'"_s}, u"1500,009"_s, QString(), true},
        {"Delete", {u"F2"_s, u"Home"_s, u"Delete"_s}, u"500,00"_s, QString(), true},
        {"Backspace", {u"F2"_s, u"End"_s, u"Backspace"_s}, u"1500,0"_s, QString(), true},
        {"Shift+Insert", {u"F2"_s, u"End"_s, u"Shift+Ins"_s}, u"1500,0077"_s, QString(), true},
        {"Ctrl+V", {u"F2"_s, u"End"_s, u"Ctrl+V"_s}, u"1500,0077"_s, QString(), true},
        {"status by F4, Down, Return", {u"Up"_s, u"F4"_s, u"Down"_s, u"Return"_s}, u"1500,00"_s, u"02"_s, true},
        {"status by the mouse", {u"status click"_s}, u"1500,00"_s, u"09"_s, true},
        {"ENP details", {u"Ctrl+E"_s}, u"1500,00"_s, QString(), true},
        {"Ctrl+C", {u"F2"_s, u"Ctrl+A"_s, u"Ctrl+C"_s}, u"1500,00"_s, QString(), false},
        {"cursor moves", {u"F2"_s, u"Home"_s, u"Right"_s, u"End"_s}, u"1500,00"_s, QString(), false},
        {"typed back", {u"F2"_s, u"End"_s, u"'9'"_s, u"Backspace"_s}, u"1500,00"_s, QString(), false},
        {"Escape in the editor", {u"'7'"_s, u"Escape"_s}, u"1500,00"_s, QString(), false},
    };
    const QStringList closes{u"Ctrl+Q"_s, u"exit button"_s, u"close box"_s};
    int n = 0;
    for (const Edit &e : edits)
        for (const auto &[leaveName, leave] : leaves) {
            const QString close = closes.at(n++ % closes.size());
            QTest::addRow("%s, %s, %s", e.name, leaveName, qPrintable(close))
                << e.keys + leave + QStringList{close} << e.amount << e.status << e.asks;
        }
}

// After a save the window asks on the way out exactly when a value differs
// from the saved one, however it came to differ.
void TestEntryGrid::aChangeIsAChange()
{
    QFETCH(QStringList, edit);
    QFETCH(QString, amount);
    QFETCH(QString, status);
    QFETCH(bool, asks);
    StringGrid *SG = Form1->SG;
    QGuiApplication::clipboard()->setText(u"77"_s);
    ClickValueCell(fields::Payer);
    PressKeys({u"'Ivanov'"_s, u"Return"_s});
    ClickValueCell(fields::Amount);
    PressKeys({u"'1500,00'"_s, u"Return"_s, u"Ctrl+S"_s});
    QVERIFY(!Modified);
    ClickValueCell(fields::Amount);
    m_dlg->saveAnswers = {SaveAnswer::Cancel};
    for (const QString &k : edit) {
        if (k == u"click")
            ClickValueCell(fields::Payer);
        else if (k == u"status click") {
            ClickValueCell(fields::Status);
            // The list opened by the mouse, its item picked by the mouse.
            QTest::mouseClick(Form1->CBStatus, Qt::LeftButton);
            QAbstractItemView *list = Form1->CBStatus->view();
            QTRY_VERIFY(list->isVisible());
            const QModelIndex item = list->model()->index(2, 0);
            // The list takes no release that comes right after the press that
            // opened it: the user's click comes when it is ready.
            QTRY_VERIFY((list->isVisible() && (QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                                                 list->visualRect(item).center()),
                                               false))
                        || SG->Cells(1, fields::Status) == u"09"_s);
        } else if (k == u"exit button")
            QTest::mouseClick(Form1->bexit, Qt::LeftButton);
        else if (k == u"close box")
            Form1->close(); // what the frame's close box asks for
        else
            PressKeys({k});
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(SG->Cells(1, fields::Amount), amount);
    QCOMPARE(SG->Cells(1, fields::Status), status);
    QCOMPARE(Modified, asks);
    QCOMPARE(m_dlg->questions.size(), asks ? 1 : 0);
    // «Отмена» keeps the window; with nothing changed it closed.
    QCOMPARE(Form1->isVisible(), asks);
}

void TestEntryGrid::typingReachesTheCellAtOnce()
{
    StringGrid *SG = Form1->SG;
    SG->setFocus();
    SG->SetCurrent(1, 0);
    QTest::keyClick(SG, 'O'); // opens the cell editor
    auto *editor = currentEditor();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("OO"));
    // Still editing, yet the cell already holds what is on the screen.
    QVERIFY(editor->isVisible());
    QCOMPARE(SG->Cells(1, 0), QStringLiteral("OOO"));
    QVERIFY(Modified);
}

void TestEntryGrid::escapeRestoresTheValue()
{
    StringGrid *SG = Form1->SG;
    SG->SetCells(1, 3, QStringLiteral("ИФНС"));
    SG->setFocus();
    SG->SetCurrent(1, 3);
    QTest::keyClick(SG, Qt::Key_F2);
    auto *editor = currentEditor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral(" 5"));
    QCOMPARE(SG->Cells(1, 3), QStringLiteral("ИФНС 5"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(SG->Cells(1, 3), QStringLiteral("ИФНС"));
}

void TestEntryGrid::clickOnStatusShowsSelector()
{
    clickCell(1, fields::Status);
    QVERIFY(Form1->CBStatus->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->CBStatus));
    QCOMPARE(Form1->CBStatus->count(), 8);
    QCOMPARE(Form1->CBStatus->maxVisibleItems(), 8);
}

void TestEntryGrid::choiceWritesTheCode_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("code");
    QTest::newRow("нет") << 0 << "";
    QTest::newRow("02") << 1 << "02";
    QTest::newRow("09 - ИП") << 2 << "09";
    QTest::newRow("10") << 3 << "10";
    QTest::newRow("11") << 4 << "11";
    QTest::newRow("12") << 5 << "12";
    QTest::newRow("13") << 6 << "13";
    QTest::newRow("14") << 7 << "14";
}

void TestEntryGrid::choiceWritesTheCode()
{
    QFETCH(int, item);
    QFETCH(QString, code);
    StringGrid *SG = Form1->SG;
    SG->SetCells(1, fields::Status, QStringLiteral("99"));
    clickCell(1, fields::Status);
    Form1->CBStatus->setCurrentIndex(item);
    Q_EMIT Form1->CBStatus->activated(item);
    QCOMPARE(SG->Cells(1, fields::Status), code);
    QVERIFY(!Form1->CBStatus->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(SG));
    QCOMPARE(SG->Row(), int(fields::Status));
    QCOMPARE(SG->Col(), 1);
}

void TestEntryGrid::clickElsewhereHides()
{
    clickCell(1, fields::Status);
    QVERIFY(Form1->CBStatus->isVisible());
    clickCell(1, fields::Amount);
    QVERIFY(!Form1->CBStatus->isVisible());
    // A label cell is not a value cell: it does not move the current cell.
    clickCell(1, fields::Status);
    clickCell(0, 3);
    QCOMPARE(Form1->SG->Row(), int(fields::Status));
}

void TestEntryGrid::sameCellAgainAfterChoice()
{
    clickCell(1, fields::Status);
    Form1->CBStatus->setCurrentIndex(1);
    Q_EMIT Form1->CBStatus->activated(1);
    QVERIFY(!Form1->CBStatus->isVisible());
    clickCell(1, fields::Status);
    QVERIFY(Form1->CBStatus->isVisible());
    QCOMPARE(Form1->CBStatus->currentIndex(), 1);
    // It shows what the cell holds, also a code typed there.
    Form1->SG->SetCells(1, fields::Status, u"13"_s);
    clickCell(1, fields::Status);
    QCOMPARE(Form1->CBStatus->currentIndex(), 6);
}

void TestEntryGrid::typingAtTheSelector_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("status"); // "-" for none chosen, the selector still up
    QTest::newRow("letters, spaces and punctuation") << u"n ab,."_s << u"-"_s;
    QTest::newRow("a code") << u"13"_s << u"13"_s;
    QTest::newRow("a code with its zero") << u"09"_s << u"09"_s;
    QTest::newRow("a code without its zero") << u"2"_s << u"02"_s;
    QTest::newRow("a letter between its digits") << u"1x4"_s << u"14"_s;
    QTest::newRow("no such code") << u"15"_s << u"-"_s;
}

void TestEntryGrid::typingAtTheSelector()
{
    QFETCH(QString, typed);
    QFETCH(QString, status);
    clickCell(1, fields::Status);
    QCOMPARE(focusedControl(), u"CBStatus"_s);
    PressKeys({u"'"_s + typed + u"'"_s});
    if (status == u"-"_s) {
        QCOMPARE(Form1->CBStatus->currentIndex(), -1);
        QVERIFY(Form1->CBStatus->isVisible());
        QVERIFY(Form1->SG->Cells(1, fields::Status).isEmpty());
        return;
    }
    QCOMPARE(Form1->SG->Cells(1, fields::Status), status);
    QVERIFY(!Form1->CBStatus->isVisible());
    QCOMPARE(focusedControl(), u"SG"_s);
    QCOMPARE(Form1->SG->Row(), int(fields::Status));
}

void TestEntryGrid::arrowKeysPassTheStatusRow()
{
    StringGrid *SG = Form1->SG;
    SG->SetCells(1, fields::Status, u"12"_s);
    Form1->TakeAsSaved();
    // From the grid: the selector does not come up, the arrows go on.
    SG->SetCurrent(1, fields::Status - 1);
    PressKeys({u"Down"_s});
    QCOMPARE(SG->Row(), int(fields::Status));
    QVERIFY(!Form1->CBStatus->isVisible());
    QCOMPARE(focusedControl(), u"SG"_s);
    PressKeys({u"Down"_s, u"Up"_s, u"Up"_s});
    QCOMPARE(SG->Row(), int(fields::Status) - 1);
    // From the selector a click brought up: the arrows leave it for the next
    // row or the one before, the wheel turns nothing.
    for (const auto &[key, row] :
         {std::pair{u"Down"_s, int(fields::Amount)}, {u"Up"_s, fields::Status - 1}}) {
        clickCell(1, fields::Status);
        QCOMPARE(focusedControl(), u"CBStatus"_s);
        QWheelEvent wheel(QPointF(5, 5), Form1->CBStatus->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Form1->CBStatus, &wheel);
        PressKeys({key});
        QCOMPARE(SG->Row(), row);
        QVERIFY(!Form1->CBStatus->isVisible());
        QCOMPARE(focusedControl(), u"SG"_s);
    }
    QCOMPARE(SG->Cells(1, fields::Status), u"12"_s);
    QVERIFY(!Modified);
}

void TestEntryGrid::typedInnIsChecked_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("tax authority's INN, a digit off") << int(fields::TaxInn) << QStringLiteral("7727094831")
                                                      << QStringLiteral("ИНН: неверная контрольная цифра");
    QTest::newRow("payer's INN, a letter O for a zero")
        << int(fields::PayerInn) << QStringLiteral("77281234560O")
        << QStringLiteral("ИНН: допустимы только цифры");
    QTest::newRow("tax authority's INN, right")
        << int(fields::TaxInn) << QStringLiteral("7727094830") << QString();
}

void TestEntryGrid::typedInnIsChecked()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    StringGrid *SG = Form1->SG;
    std::array<QString, fields::Count> values = SamplePayment();
    values[size_t(row)].clear();
    for (int r = 0; r < fields::Count; ++r)
        SG->SetCells(1, r, values[size_t(r)]);
    const auto tipOf = [SG](int r) { return SG->model()->index(r, 1).data(Qt::ToolTipRole).toString(); };
    for (int r = 0; r < fields::Count; ++r)
        QVERIFY2(tipOf(r).isEmpty(), qPrintable(tipOf(r)));

    clickCell(1, row);
    for (const QChar c : typed)
        QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
    QCOMPARE(SG->Cells(1, row), typed);

    // Checked while the editor is still open: the editor shows it too.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(tipOf(row), reason);
    QCOMPARE(editor->toolTip(), reason);
    const QColor white = SG->palette().color(QPalette::Base);
    QCOMPARE(editor->palette().color(QPalette::Base) != white, !reason.isEmpty());

    // What the user sees: while the cell is current its highlight turns red;
    // once it is left, the tint, and only there.
    QImage shown;
    const auto backgroundOf = [&](int r) {
        const QRect cell = SG->visualRect(SG->model()->index(r, 1));
        return shown.pixelColor(cell.right() - 4, cell.center().y());
    };
    const auto reddish = [](const QColor &c) { return c.red() > c.green() + 30 && c.red() > c.blue() + 30; };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(SG->Row(), row);
    shown = SG->viewport()->grab().toImage();
    QCOMPARE(reddish(backgroundOf(row)), !reason.isEmpty());

    QTest::keyClick(QApplication::focusWidget(), row == fields::TaxInn ? Qt::Key_Down : Qt::Key_Up);
    QVERIFY(SG->Row() != row);
    shown = SG->viewport()->grab().toImage();
    const QColor tint = backgroundOf(row);
    if (reason.isEmpty()) {
        QCOMPARE(tint, white);
    } else {
        QVERIFY(tint.red() > 200 && reddish(tint));
        QCOMPARE(tipOf(row), reason);
    }
    for (int r = 0; r < fields::Count; ++r)
        if (r != row && r != SG->Row())
            QCOMPARE(backgroundOf(r), white);

    // The page is drawn from the values alone, whatever the check says.
    values[size_t(row)] = typed;
    PaymentInput plain = Form1->CurrentInput();
    plain.values = values;
    QCOMPARE(printedPage(Form1->CurrentInput()), printedPage(plain));
}

void TestEntryGrid::treasuryAccountsCarryNoKey_data()
{
    // Each account but the one ordinary account with a right key fails the
    // Bank of Russia's key for its BIK.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("bik");
    QTest::addColumn<bool>("tinted");
    const QString ufk = u"004525988"_s;
    QTest::newRow("the single tax payment's, with its BIK")
        << u"03100643000000018500"_s << u"017003983"_s << false;
    QTest::newRow("03100…") << u"03100643000000017300"_s << ufk << false;
    QTest::newRow("0320…") << u"03200643000000017300"_s << ufk << false;
    QTest::newRow("0321…") << u"03211643000000017300"_s << ufk << false;
    QTest::newRow("0323…") << u"03231643000000017300"_s << ufk << false;
    QTest::newRow("0324…") << u"03241643000000017300"_s << ufk << false;
    QTest::newRow("0210…: not a treasury account") << u"02100643000000017300"_s << ufk << true;
    QTest::newRow("a bank's account, key off") << u"40702810038000012345"_s << u"044525225"_s << true;
    QTest::newRow("a bank's account, key right") << u"40702810938000012345"_s << u"044525225"_s << false;
}

// Typed with their BIK, treasury accounts (03…) are not held to the key of
// a bank's accounts.
void TestEntryGrid::treasuryAccountsCarryNoKey()
{
    QFETCH(QString, account);
    QFETCH(QString, bik);
    QFETCH(bool, tinted);
    StringGrid *SG = Form1->SG;
    clickCell(1, fields::Bik);
    PressKeys({u"'%1'"_s.arg(bik), u"Return"_s});
    clickCell(1, fields::Account);
    PressKeys({u"'%1'"_s.arg(account), u"Return"_s, u"Up"_s});
    QCOMPARE(SG->Cells(1, fields::Account), account);
    QCOMPARE(SG->Cells(1, fields::Bik), bik);
    QVERIFY(SG->Row() != fields::Account);
    const QString tip = SG->model()->index(fields::Account, 1).data(Qt::ToolTipRole).toString();
    QCOMPARE(tip, tinted ? u"счёт не сходится с БИК"_s : QString());
    const QRect cell = SG->visualRect(SG->model()->index(fields::Account, 1));
    const QColor shown = SG->viewport()->grab().toImage().pixelColor(cell.right() - 4, cell.center().y());
    QCOMPARE(shown != SG->palette().color(QPalette::Base), tinted);
}

void TestEntryGrid::emptyFormIsNotTinted_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("statusWanted");
    QTest::newRow("nothing typed") << -1 << QString() << false;
    QTest::newRow("only the date, typed anew") << int(fields::Date) << QStringLiteral("1") << false;
    QTest::newRow("the payer") << int(fields::Payer) << QStringLiteral("x") << true;
    QTest::newRow("the amount") << int(fields::Amount) << QStringLiteral("5") << true;
}

void TestEntryGrid::emptyFormIsNotTinted()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(bool, statusWanted);
    StringGrid *SG = Form1->SG;
    const auto tipOf = [SG](int r) { return SG->model()->index(r, 1).data(Qt::ToolTipRole).toString(); };
    if (row >= 0) {
        clickCell(1, row);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        for (const QChar c : typed)
            QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(tipOf(fields::Status), statusWanted ? QStringLiteral("не указан") : QString());
    for (int r = 0; r < fields::Count; ++r)
        if (r != fields::Status && r != row)
            QVERIFY2(tipOf(r).isEmpty(), qPrintable(tipOf(r)));
}

void TestEntryGrid::shownTooltipFollowsTheValue()
{
    StringGrid *SG = Form1->SG;
    clickCell(1, fields::Kpp);
    for (const char c : {'1', '2', '3'})
        QTest::keyClick(QApplication::focusWidget(), c);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    const QString reason = editor->toolTip();
    QVERIFY(!reason.isEmpty());
    // The mouse rests on the cell: its tooltip comes up.
    const QPoint at = editor->rect().center();
    QCursor::setPos(editor->mapToGlobal(at));
    QHelpEvent help(QEvent::ToolTip, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), reason);
    // Mended, the reason goes with it at once.
    for (const char c : {'4', '5', '6', '7', '8', '9'})
        QTest::keyClick(QApplication::focusWidget(), c);
    QCOMPARE(SG->Cells(1, fields::Kpp), QStringLiteral("123456789"));
    QVERIFY(editor->toolTip().isEmpty());
    QTRY_VERIFY(!QToolTip::isVisible()); // gone as Qt hides a tooltip, not when it times out
    // Spoilt again, the shown tooltip says so anew.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QApplication::sendEvent(editor, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QTest::keyClick(QApplication::focusWidget(), 'x');
    QCOMPARE(QToolTip::text(), editor->toolTip());
    QVERIFY(QToolTip::text() != reason);
}

// A bank's name longer than the code carries is a problem only while the
// code is on, and the item turns it on and off at once.
void TestEntryGrid::qrCodeCutShownWithTheCodeOn()
{
    StringGrid *SG = Form1->SG;
    const std::array<QString, fields::Count> values = SamplePayment();
    for (int r = 0; r < fields::Count; ++r)
        SG->SetCells(1, r, values[size_t(r)]);
    SG->SetCells(1, fields::BankName, QString());
    const auto tip = [SG] {
        return SG->model()->index(fields::BankName, 1).data(Qt::ToolTipRole).toString();
    };

    clickCell(1, fields::BankName);
    const QString name = QStringLiteral("ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской о");
    QCOMPARE(name.size(), 46);
    TypeText(name);
    QCOMPARE(SG->Cells(1, fields::BankName), name);
    // Without the code, so long a bank still prints legibly: nothing to say.
    QVERIFY2(tip().isEmpty(), qPrintable(tip()));

    ClickMenuItem(Form1->N7, Form1->N8);
    QVERIFY(Form1->N8->isChecked());
    QCOMPARE(tip(), QStringLiteral("в QR-коде будет сокращено до 45 знаков"));
    // The last character deleted: it fits.
    clickCell(1, fields::BankName);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QVERIFY2(tip().isEmpty(), qPrintable(tip()));
    TypeText(QStringLiteral("ь"));
    QCOMPARE(tip(), QStringLiteral("в QR-коде будет сокращено до 45 знаков"));

    ClickMenuItem(Form1->N7, Form1->N8);
    QVERIFY(!Form1->N8->isChecked());
    QVERIFY2(tip().isEmpty(), qPrintable(tip()));

    // A name too long for the form: the row tinted, and the tooltip says how much fits.
    clickCell(1, fields::BankName);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    TypeText(QStringLiteral(" области, г Тула, Межрайонная инспекция ФНС России №12"));
    QCOMPARE(SG->Cells(1, fields::BankName).size(), 100);
    QVERIFY2(tip().startsWith(QStringLiteral("на бланке не поместится разборчиво: 100 знаков, помещается около ")),
             qPrintable(tip()));
    QVERIFY(SG->model()->index(fields::BankName, 1).data(Qt::BackgroundRole).isValid());
}

void TestEntryGrid::keysFromStartUp_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("focus");

    // The window opens with the keys in the grid, on its first value.
    const QStringList toGrid;
    const QStringList down14(14, u"Down"_s);
    QTest::newRow("typing") << toGrid + QStringList{u"'abc'"_s} << Values{{0, u"abc"_s}} << u"SG"_s;
    QTest::newRow("F2 opens the editor")
        << toGrid + QStringList{u"Down"_s, u"F2"_s, u"'x'"_s, u"Return"_s} << Values{{1, u"x"_s}} << u"SG"_s;
    // Enter, the main one or the keypad's, opens the editor on the value as
    // it is (End goes to its end), and closes it.
    for (const QString &enter : {u"Return"_s, u"Num+Enter"_s})
        QTest::addRow("%s opens and closes the editor", qPrintable(enter))
            << toGrid + QStringList{u"Ctrl+End"_s, enter, u"End"_s, u"'0'"_s, enter, u"Ctrl+Home"_s, u"'y'"_s}
            << Values{{0, u"y"_s}, {fields::Date, u"{today}0"_s}} << u"SG"_s;
    QTest::newRow("Home and End stay in the value column")
        << toGrid + QStringList{u"Down"_s, u"Home"_s, u"'h'"_s, u"Return"_s, u"Down"_s, u"End"_s, u"'e'"_s}
        << Values{{1, u"h"_s}, {2, u"e"_s}} << u"SG"_s;
    QTest::newRow("Ctrl+End and Ctrl+Home")
        << toGrid + QStringList{u"Ctrl+End"_s, u"'d'"_s, u"Return"_s, u"Ctrl+Home"_s, u"'t'"_s}
        << Values{{0, u"t"_s}, {fields::Date, u"d"_s}} << u"SG"_s;
    // Tab goes down the rows, the status row too, and leaves after the last.
    QTest::newRow("Tab ends the edit and goes down a row")
        << toGrid + down14 + QStringList{u"'x'"_s, u"Tab"_s, u"'77'"_s}
        << Values{{14, u"x"_s}, {fields::Status, u"77"_s}} << u"SG"_s;
    QTest::newRow("Shift+Tab ends the edit and goes up a row")
        << toGrid + QStringList{u"Down"_s, u"'ab'"_s, u"Shift+Tab"_s, u"'7'"_s}
        << Values{{0, u"7"_s}, {1, u"ab"_s}} << u"SG"_s;
    QTest::newRow("Tab past the last row leaves the grid")
        << toGrid + QStringList(fields::Count, u"Tab"_s) << Values{} << u"fcb"_s;
    QTest::newRow("Shift+Tab past the first row leaves the grid")
        << toGrid + QStringList{u"Shift+Tab"_s} << Values{} << u"cbox"_s;
    // The arrows pass the status row; the status changes only through its
    // list or its number typed.
    QTest::newRow("Down and Up through the status row")
        << toGrid + down14 + QStringList{u"Down"_s, u"Down"_s, u"Up"_s, u"Up"_s, u"'x'"_s}
        << Values{{14, u"x"_s}} << u"SG"_s;
    QTest::newRow("the status's number typed")
        << toGrid + down14 + QStringList{u"Down"_s, u"'13'"_s, u"Return"_s, u"Down"_s, u"'5'"_s}
        << Values{{fields::Status, u"13"_s}, {fields::Amount, u"5"_s}} << u"SG"_s;
    for (const QString &opener : {u"F4"_s, u"Alt+Down"_s, u"Space"_s})
        QTest::addRow("%s opens the list", qPrintable(opener))
            << toGrid + down14 + QStringList{u"Down"_s, opener, u"Down"_s, u"Return"_s, u"Down"_s, u"'5'"_s}
            << Values{{fields::Status, u"02"_s}, {fields::Amount, u"5"_s}} << u"SG"_s;
}

void TestEntryGrid::keysFromStartUp()
{
    QFETCH(QStringList, keys);
    QFETCH(Values, values);
    QFETCH(QString, focus);
    StringGrid *SG = Form1->SG;
    QCOMPARE(focusedControl(), u"SG"_s);
    PressKeys(keys);
    if (QTest::currentTestFailed())
        return;
    for (int r = 0; r < fields::Count; ++r) {
        const QString expected =
            values.value(r, r == fields::Date ? u"{today}"_s : QString()).replace(u"{today}"_s, TodayText());
        QVERIFY2(SG->Cells(1, r) == expected,
                 qPrintable(u"row %1: '%2', expected '%3'"_s.arg(r).arg(SG->Cells(1, r), expected)));
    }
    QCOMPARE(focusedControl(), focus);
    // The selector is never left over a cell the keys could reach.
    QCOMPARE(Form1->CBStatus->isVisible(), focus == u"CBStatus"_s);
}

QTEST_MAIN(TestEntryGrid)
#include "tst_entrygrid.moc"
