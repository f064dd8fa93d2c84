// The journal view and its commands, and the journal file at start and close.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "core/fields.h"
#include "core/formats.h"
#include "core/journal.h"
#include "core/journalfile.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/keys.h"
#include "tests/support/samplepayment.h"
#include "tests/support/strict.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/startup.h"
#include "ui/stringgrid.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray cp1251(const QString &s) { return QStringEncoder("windows-1251").encode(s); }

QByteArray line(const QString &date, const QString &name, const QString &amount = QString())
{
    QStringList f{date, name};
    for (int i = 1; i < fields::Count; ++i)
        f << (i == fields::Amount ? amount : QString());
    return cp1251(f.join(QLatin1Char('|'))) + "\r\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The editor of the value cell of the row, open.
QLineEdit *openEditor(int row)
{
    StringGrid *SG = Form1->SG;
    SG->setFocus();
    SG->SetCurrent(1, row);
    SG->edit(SG->currentIndex());
    return qobject_cast<QLineEdit *>(SG->indexWidget(SG->currentIndex()));
}

void type(int row, const QString &text)
{
    QLineEdit *editor = openEditor(row);
    QVERIFY(editor);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// The user's click on a tool button.
void clickButton(QWidget *button) { ClickAt(button, button->rect().center()); }

// Where a cell of the grid is on the screen (fixed rows counted).
QPoint cellCentre(int col, int row)
{
    StringGrid *SG = Form1->SG;
    return SG->visualRect(SG->model()->index(row - SG->FixedRows(), col)).center();
}

// Ctrl+V in the cell's editor, over what it held.
void paste(int row, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QLineEdit *editor = openEditor(row);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace

class TestJournalView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void switchShowsTheJournal();
    void switchBackEmptiesTheGrid();
    void questionOnUnsavedTyping_data();
    void questionOnUnsavedTyping();
    void noQuestionAfterStatusChoiceOrSave();
    void saveIntoFullJournal();
    void deleteRows_data();
    void deleteRows();
    void deleteOnEmptyJournal();
    void selectTakesTheEntryBack();
    void selectRedrawsThePreview();
    void checksFollowTheSelectNotTheJournal();
    void doubleClickInEntryViewOnlyRedraws();
    void loadAndCloseByteForByte();
    void closeWritesTheSavedEntries_data();
    void closeWritesTheSavedEntries();
    void emptiedJournalDeletesTheFile();
    void failedWriteKeepsTheWindowOpen();
    void barInValueNeverShiftsFields();
    void oddValuesInEveryField_data();
    void oddValuesInEveryField();
    void veryLongLineStaysWhole();
    void backInTheEntryViewOnAValueCell_data();
    void backInTheEntryViewOnAValueCell();
    void doubleClickSelectsTheHighlightedEntry_data();
    void doubleClickSelectsTheHighlightedEntry();
    void endOfTheJournalShowsWholeRows_data();
    void endOfTheJournalShowsWholeRows();

private:
    void start(const QByteArray &file = QByteArray(), bool withFile = false);
    // Closes the program and starts it again on the file the close wrote.
    void restart();
    // Entries A, B and C; the journal view, B highlighted by a click in the column.
    void highlightSecondOfThree(int col);
    std::unique_ptr<FakeDialogs> m_dlg;
    QTemporaryDir m_dir;
    QString m_oldCwd;
};

void TestJournalView::init()
{
    FailOnUnexpectedWarnings();
    m_oldCwd = QDir::currentPath();
}

void TestJournalView::cleanup()
{
    delete Form1; // Form3 is its child
    Form1 = nullptr;
    Form3 = nullptr;
    m_dlg.reset();
    QDir::setCurrent(m_oldCwd);
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

// Starts the program in a fresh working directory holding the given file.
void TestJournalView::start(const QByteArray &file, bool withFile)
{
    m_dlg = std::make_unique<FakeDialogs>();
    QDir::setCurrent(m_dir.path());
    if (withFile)
        writeFile(JournalFileName, file);
    StartUp();
    QApplication::setActiveWindow(Form1);
}

void TestJournalView::restart()
{
    QVERIFY(Form1->close());
    delete Form1;
    Form1 = nullptr;
    Form3 = nullptr;
    m_dlg.reset();
    start();
}

void TestJournalView::highlightSecondOfThree(int col)
{
    start(line(u"1"_s, u"A"_s) + line(u"2"_s, u"B"_s) + line(u"3"_s, u"C"_s), true);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    clickButton(Form1->bj);
    ClickAt(Form1->SG->viewport(), cellCentre(col, 2));
    QCOMPARE(Form1->SG->Row(), 2);
}

void TestJournalView::switchShowsTheJournal()
{
    start(line(u"01.02.2026"_s, u"Первый"_s) + line(u"02.02.2026"_s, u"Второй"_s), true);
    Form1->SG->SetCurrent(1, 12);
    Form1->bj->click();
    QCOMPARE(ViewMode, QStringLiteral("journal"));
    QCOMPARE(Form1->bj->text(), QStringLiteral("Данные"));
    for (QWidget *w :
         std::initializer_list<QWidget *>{Form1->bsave, Form1->bpreview, Form1->bprint, Form1->cb, Form1->fcb,
                                          Form1->cbox, Form1->CBStatus, Form3})
        QVERIFY(!w->isVisible());
    QVERIFY(Form1->bdelete->isVisible());
    QVERIFY(Form1->bselect->isVisible());

    StringGrid *SG = Form1->SG;
    QCOMPARE(SG->RowCount(), 3);
    QCOMPARE(SG->ColCount(), 19);
    QCOMPARE(SG->FixedRows(), 1);
    QCOMPARE(SG->FixedCols(), 0);
    QCOMPARE(SG->Cells(0, 0), QStringLiteral("Дата создания"));
    QCOMPARE(SG->Cells(1, 0), FieldLabels.first());
    QCOMPARE(SG->Cells(18, 0), FieldLabels.last());
    QCOMPARE(SG->Cells(1, 2), QStringLiteral("Второй"));
    for (int c = 0; c < 19; ++c)
        QCOMPARE(SG->ColWidths(c), 100);
    QVERIFY(SG->Options() & StringGrid::RowSelect);
    QVERIFY(!(SG->Options() & StringGrid::Editing));
    QCOMPARE(SG->Row(), 1); // whatever was current in the entry grid
}

void TestJournalView::switchBackEmptiesTheGrid()
{
    start();
    Form1->bpreview->click();
    QVERIFY(Form3->isVisible());
    Form1->bj->click();
    QVERIFY(!Form3->isVisible());
    QVERIFY(Form1->bpreview->isChecked()); // the toggle keeps its state
    // An empty journal shows the header and one blank row.
    QCOMPARE(Form1->SG->RowCount(), 2);
    Form1->bj->click();
    QCOMPARE(ViewMode, QStringLiteral("add"));
    QVERIFY(Form3->isVisible());
    QCOMPARE(Form1->bj->text(), QStringLiteral("Журнал"));
    QVERIFY(Form1->bsave->isVisible());
    QVERIFY(!Form1->bdelete->isVisible());
    QCOMPARE(Form1->SG->RowCount(), 18);
    for (int r = 0; r < 18; ++r)
        QVERIFY(Form1->SG->Cells(1, r).isEmpty()); // the date too
    QCOMPARE(Modified, false);
}

void TestJournalView::questionOnUnsavedTyping_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes saves") << true;
    QTest::newRow("No drops") << false;
}

void TestJournalView::questionOnUnsavedTyping()
{
    QFETCH(bool, answer);
    start(line(u"01.02.2026"_s, u"Первый"_s), true);
    type(fields::Recipient, QStringLiteral("OOO Roga"));
    QVERIFY(Modified);
    m_dlg->answers = {answer};
    Form1->bj->click();
    QCOMPARE(m_dlg->questions, QStringList{QStringLiteral("Вы не сохранили введенные данные.\rСохранить?")});
    QCOMPARE(m_dlg->questionKinds.first(), AskKind::Information);
    QCOMPARE(Form1->SG->RowCount(), answer ? 3 : 2);
    if (answer) {
        QCOMPARE(Form1->SG->Cells(1, 2), QStringLiteral("OOO Roga"));
        QCOMPARE(Form1->SG->Cells(0, 2), TodayText());
        QCOMPARE(Form1->SG->Cells(18, 2), TodayText()); // the default date was saved too
    }
}

void TestJournalView::noQuestionAfterStatusChoiceOrSave()
{
    start();
    Form1->SG->SetCurrent(1, fields::Status);
    Form1->CBStatus->setCurrentIndex(2);
    Q_EMIT Form1->CBStatus->activated(2);
    Form1->bj->click();
    QVERIFY(m_dlg->questions.isEmpty());
    Form1->bj->click();
    type(fields::Payer, QStringLiteral("Ivanov"));
    Form1->bsave->click();
    QCOMPARE(Modified, false);
    Form1->bsave->click(); // two saves, two entries with the same values
    Form1->bj->click();
    QVERIFY(m_dlg->questions.isEmpty());
    QCOMPARE(Form1->SG->RowCount(), 3);
    QCOMPARE(Form1->SG->Cells(12, 1), QStringLiteral("Ivanov"));
    QCOMPARE(Form1->SG->Cells(12, 2), QStringLiteral("Ivanov"));
}

void TestJournalView::saveIntoFullJournal()
{
    QByteArray file;
    for (int i = 0; i < JournalCapacity - 1; ++i)
        file += line(QStringLiteral("01.01.2026"), QStringLiteral("n%1").arg(i));
    start(file, true);
    type(fields::Recipient, QStringLiteral("last"));
    Form1->bsave->click(); // the 1000th
    QVERIFY(m_dlg->messages.isEmpty());
    QCOMPARE(EntryCount(Journal), 1000);
    type(fields::Recipient, QStringLiteral("one more"));
    m_dlg->answers = {true};
    Form1->bj->click(); // Yes into a full journal: refused, and the switch goes on
    QCOMPARE(m_dlg->messages,
             QStringList{QStringLiteral("Журнал полностью заполнен.\rУдалите ненужные данные.")});
    QCOMPARE(ViewMode, QStringLiteral("journal"));
    QCOMPARE(Form1->SG->RowCount(), 1001);
    QCOMPARE(Form1->SG->Cells(1, 1000), QStringLiteral("last"));
}

void TestJournalView::deleteRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("highlight");
    QTest::newRow("first") << 1 << QStringList{u"B"_s, u"C"_s} << 1;
    QTest::newRow("middle") << 2 << QStringList{u"A"_s, u"C"_s} << 2;
    QTest::newRow("last moves the highlight up") << 3 << QStringList{u"A"_s, u"B"_s} << 2;
}

void TestJournalView::deleteRows()
{
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, highlight);
    start(line(u"1"_s, u"A"_s) + line(u"2"_s, u"B"_s) + line(u"3"_s, u"C"_s), true);
    Form1->bj->click();
    Form1->SG->SetCurrent(0, row);
    m_dlg->answers = {false};
    Form1->bdelete->click();
    QCOMPARE(EntryCount(Journal), 3); // No changes nothing
    m_dlg->answers = {true};
    Form1->bdelete->click();
    QCOMPARE(m_dlg->questions.last(), QStringLiteral("Удалить выделенную запись?"));
    QCOMPARE(m_dlg->questionKinds.last(), AskKind::Confirmation);
    QCOMPARE(EntryCount(Journal), 2);
    QCOMPARE(Form1->SG->RowCount(), 3);
    for (int i = 0; i < left.size(); ++i) {
        QCOMPARE(Journal[size_t(i)].s[1], left[i]);
        QCOMPARE(Form1->SG->Cells(1, i + 1), left[i]);
    }
    QCOMPARE(Form1->SG->Row(), highlight);
}

void TestJournalView::deleteOnEmptyJournal()
{
    start(line(u"1"_s, u"only"_s), true);
    Form1->bj->click();
    m_dlg->answers = {true, true};
    Form1->bdelete->click();
    QCOMPARE(EntryCount(Journal), 0);
    QCOMPARE(Form1->SG->RowCount(), 2);
    Form1->bdelete->click(); // the blank row: nothing changes
    QCOMPARE(EntryCount(Journal), 0);
    QCOMPARE(Form1->SG->RowCount(), 2);
}

void TestJournalView::selectTakesTheEntryBack()
{
    start(line(u"01.02.2026"_s, u"A"_s) + line(u"02.02.2026"_s, u"B"_s, u"12,50"_s), true);
    Form1->bj->click();
    Form1->SG->SetCurrent(3, 2);
    Modified = true;
    Form1->bselect->click();
    QCOMPARE(ViewMode, QStringLiteral("add"));
    QCOMPARE(Modified, false);
    QCOMPARE(Form1->SG->Cells(1, fields::Recipient), QStringLiteral("B"));
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), QStringLiteral("12,50"));
    QVERIFY(Form1->bsave->isVisible());
}

void TestJournalView::checksFollowTheSelectNotTheJournal()
{
    std::array<QString, fields::Count> mistyped = SamplePayment();
    mistyped[fields::TaxInn] = u"7727094831"_s;
    const auto entry = [](const std::array<QString, fields::Count> &values) {
        return cp1251(u"01.02.2026|"_s + QStringList(values.begin(), values.end()).join(u'|')) + "\r\n";
    };
    start(entry(SamplePayment()) + entry(mistyped), true);
    StringGrid *SG = Form1->SG;
    const auto marked = [SG] {
        QStringList out;
        for (int r = 0; r < SG->rowCount(); ++r)
            for (int c = 0; c < SG->columnCount(); ++c) {
                const QModelIndex i = SG->model()->index(r, c);
                if (i.data(Qt::BackgroundRole).isValid() && c >= SG->FixedCols())
                    out << u"%1,%2 %3"_s.arg(r).arg(c).arg(i.data(Qt::ToolTipRole).toString());
            }
        return out;
    };
    const QStringList none;

    Form1->bj->click();
    QCOMPARE(marked(), none); // the journal shows the entries as they are
    SG->SetCurrent(3, 2);
    Form1->bselect->click();
    QCOMPARE(marked(), QStringList{u"2,1 ИНН: неверная контрольная цифра"_s});

    Form1->bj->click();
    QCOMPARE(marked(), none);
    SG->SetCurrent(3, 1);
    Form1->bselect->click();
    QCOMPARE(SG->Cells(1, fields::TaxInn), SamplePayment()[fields::TaxInn]);
    QCOMPARE(marked(), none);
}

void TestJournalView::selectRedrawsThePreview()
{
    start(line(u"01.02.2026"_s, u"A"_s, u"1.5"_s), true);
    Form1->bpreview->click();
    Form1->bj->click();
    Form3->iblank->picture.fill(Qt::red);
    Form1->SGDblClick();
    QVERIFY(Form3->isVisible());
    // The malformed amount of the entry shows up at the redraw.
    QVERIFY(m_dlg->messages.contains(QStringLiteral("Неверный формат суммы")));
    QVERIFY(Form3->iblank->picture.pixelColor(100, 100) != QColor(Qt::red));
}

void TestJournalView::doubleClickInEntryViewOnlyRedraws()
{
    start();
    Form1->bpreview->click();
    Form1->SG->SetCells(1, 0, QStringLiteral("X"));
    Form3->iblank->picture.fill(Qt::red);
    Form1->SGDblClick();
    QCOMPARE(Form1->SG->Cells(1, 0), QStringLiteral("X"));
    QVERIFY(Form3->iblank->picture.pixelColor(100, 100) != QColor(Qt::red));
}

void TestJournalView::loadAndCloseByteForByte()
{
    const QByteArray file = line(u"01.02.2026"_s, u"Первый"_s, u"100,00"_s) + line(u""_s, u"пустая дата"_s)
                            + line(u"03.02.2026"_s, u"Третий"_s);
    start(file, true);
    QVERIFY(Form1->close());
    QCOMPARE(readFile(JournalFileName), file);
}

void TestJournalView::closeWritesTheSavedEntries_data()
{
    QTest::addColumn<bool>("byExitButton");
    QTest::newRow("exit button") << true;
    QTest::newRow("close box") << false;
}

void TestJournalView::closeWritesTheSavedEntries()
{
    QFETCH(bool, byExitButton);
    start();
    type(fields::Recipient, QStringLiteral("Name"));
    type(fields::Amount, QStringLiteral("10"));
    Form1->bsave->click();
    type(fields::Payer, QStringLiteral("never saved"));
    if (byExitButton)
        Form1->bexit->click();
    else
        QVERIFY(Form1->close());
    QVERIFY(!Form1->isVisible());
    QStringList f{TodayText(), QStringLiteral("Name")};
    for (int i = 1; i < fields::Count; ++i)
        f << (i == fields::Amount ? QStringLiteral("10") : i == fields::Date ? TodayText() : QString());
    QCOMPARE(readFile(JournalFileName), cp1251(f.join(QLatin1Char('|'))) + "\r\n");
}

void TestJournalView::emptiedJournalDeletesTheFile()
{
    start(line(u"1"_s, u"only"_s), true);
    Form1->bj->click();
    m_dlg->answers = {true};
    Form1->bdelete->click();
    QVERIFY(Form1->close());
    QVERIFY(!QFile::exists(JournalFileName));
}

void TestJournalView::failedWriteKeepsTheWindowOpen()
{
    const QByteArray file = line(u"1"_s, u"old"_s);
    start(file, true);
    type(fields::Recipient, QStringLiteral("new"));
    Form1->bsave->click();
    // The file's place is taken by a directory the save cannot replace.
    QVERIFY(QFile::rename(JournalFileName, QStringLiteral("kept")));
    QVERIFY(QDir().mkdir(JournalFileName));
    QVERIFY(!Form1->close());
    QVERIFY(Form1->isVisible());
    QCOMPARE(m_dlg->errors.size(), 1);
    QCOMPARE(EntryCount(Journal), 2);
    // Once the way is clear, the next close writes the whole journal.
    QVERIFY(QDir().rmdir(JournalFileName));
    QVERIFY(Form1->close());
    const QByteArray written = readFile(JournalFileName);
    QVERIFY(written.startsWith(file));
    QCOMPARE(written.count("\r\n"), 2);
}

void TestJournalView::barInValueNeverShiftsFields()
{
    start();
    type(fields::Recipient, QStringLiteral("A|B"));
    type(fields::Payer, QStringLiteral("after"));
    QVERIFY(!Form1->SG->Cells(1, fields::Recipient).contains(QLatin1Char('|')));
    Form1->bsave->click();
    QVERIFY(Form1->close());
    JournalTable t;
    ParseJournal(readFile(JournalFileName), t);
    QCOMPARE(EntryCount(t), 1);
    QCOMPARE(t[0].s[1 + fields::Payer], QStringLiteral("after"));
}

void TestJournalView::oddValuesInEveryField_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored"); // as the journal file gives it back

    const QString tenThousand(10000, u'Ж');
    QTest::newRow("10,000 characters") << tenThousand << tenThousand;
    const QString controls = QStringLiteral("a\x01"
                                            "b\x07"
                                            "c\td\x1b"
                                            "e\x7f"
                                            "f");
    QTest::newRow("control characters") << controls << controls;
    // Outside Windows-1251: one "?" a character.
    QTest::newRow("emoji") << QStringLiteral("Оплата 😀👍🏽") << QStringLiteral("Оплата ???");
    QTest::newRow("right to left") << QStringLiteral("שלום مرحبا \u202Eabc")
                                   << QStringLiteral("???? ????? ?abc");
    QTest::newRow("lines") << QStringLiteral("первая\nвторая\r\nтретья\r")
                           << QStringLiteral("первая вторая третья ");
    QTest::newRow("separator between lines") << QStringLiteral("a|b\nc") << QStringLiteral("a¦b c");
}

void TestJournalView::oddValuesInEveryField()
{
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    start();
    Form1->bpreview->click();
    QVERIFY(Form3->isVisible());
    for (int r = 0; r < fields::Count; ++r)
        paste(r, pasted);
    // Nothing in the grid can split a line of the file or shift a field.
    const QString inGrid = SanitizeValue(pasted);
    for (int r = 0; r < fields::Count; ++r)
        QCOMPARE(Form1->SG->Cells(1, r), inGrid);
    QVERIFY(!Form3->iblank->picture.isNull());
    // Such an amount is refused at each redraw, and that is all that is said.
    m_dlg->messages.removeAll(QStringLiteral("Неверный формат суммы"));
    QVERIFY(m_dlg->messages.isEmpty());
    QVERIFY(m_dlg->errors.isEmpty());
    Form1->bsave->click();

    restart();
    QVERIFY(m_dlg->errors.isEmpty());
    QVERIFY(m_dlg->messages.isEmpty());
    QCOMPARE(EntryCount(Journal), 1);
    QCOMPARE(Journal[0].s[0], TodayText());
    for (int i = 1; i < JournalEntryStrings; ++i)
        QCOMPARE(Journal[0].s[std::size_t(i)], stored);
    QCOMPARE(readFile(JournalFileName).count("\r\n"), 1);
}

void TestJournalView::veryLongLineStaysWhole()
{
    // 18 values of 200,000 characters: a 3.6 MB line, made by hand.
    QStringList f{QStringLiteral("02.02.2026")};
    for (int i = 0; i < fields::Count; ++i)
        f << QString(200000, QChar(u'а' + i));
    const QByteArray file = line(u"01.02.2026"_s, u"Первый"_s) + cp1251(f.join(u'|')) + "\r\n"
                            + line(u"03.02.2026"_s, u"Третий"_s);
    start(file, true);
    QVERIFY(m_dlg->errors.isEmpty());
    QVERIFY(m_dlg->messages.isEmpty());
    QCOMPARE(EntryCount(Journal), 3);

    StringGrid *SG = Form1->SG;
    Form1->bj->click();
    SG->SetCurrent(0, 2);
    // A cell lays out a screenful of its text, not all of it, at every paint.
    QStyleOptionViewItem option;
    option.initFrom(SG);
    const QModelIndex cell = SG->model()->index(1, 1); // below the header row
    QCOMPARE(cell.data().toString().size(), 200000);
    QVERIFY(SG->itemDelegate()->sizeHint(option, cell).width() < 100000);
    QVERIFY(!Form1->grab().isNull());

    Form1->bselect->click();
    QCOMPARE(ViewMode, QStringLiteral("add"));
    QCOMPARE(SG->Cells(1, 0), f[1]);
    QVERIFY(!Form1->grab().isNull());
    QVERIFY(Form1->close());
    QCOMPARE(readFile(JournalFileName), file);
}

void TestJournalView::backInTheEntryViewOnAValueCell_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("switch") << u"switch"_s;
    QTest::newRow("select") << u"select"_s;
    QTest::newRow("delete, then switch") << u"delete"_s;
}

void TestJournalView::backInTheEntryViewOnAValueCell()
{
    QFETCH(QString, how);
    // The creation date: column 0, a label column in the entry view.
    highlightSecondOfThree(0);
    if (QTest::currentTestFailed())
        return;
    StringGrid *SG = Form1->SG;
    if (how == u"select"_s) {
        clickButton(Form1->bselect);
    } else {
        if (how == u"delete"_s) {
            m_dlg->answers = {true};
            clickButton(Form1->bdelete);
        }
        clickButton(Form1->bj);
    }
    QCOMPARE(ViewMode, QStringLiteral("add"));
    QCOMPARE(SG->Col(), 1);
    QCOMPARE(SG->Row(), 0);
    PressKeys({u"'z'"_s});
    QCOMPARE(SG->Cells(1, fields::Recipient), u"z"_s);
}

void TestJournalView::doubleClickSelectsTheHighlightedEntry_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("selected");
    QTest::newRow("on an entry") << u"entry"_s << u"C"_s;
    // Off the entries the highlight stays where it was.
    QTest::newRow("on the header") << u"header"_s << u"B"_s;
    QTest::newRow("below the last row") << u"below"_s << u"B"_s;
}

void TestJournalView::doubleClickSelectsTheHighlightedEntry()
{
    QFETCH(QString, where);
    QFETCH(QString, selected);
    highlightSecondOfThree(1);
    if (QTest::currentTestFailed())
        return;
    StringGrid *SG = Form1->SG;
    if (where == u"entry"_s) {
        ClickAt(SG->viewport(), cellCentre(1, 3), true);
    } else if (where == u"header"_s) {
        QHeaderView *header = SG->horizontalHeader();
        ClickAt(header->viewport(), QPoint(150, header->height() / 2), true);
    } else {
        const QPoint below = cellCentre(1, 3) + QPoint(0, 3 * SG->rowHeight(0));
        QVERIFY(below.y() < SG->viewport()->height());
        ClickAt(SG->viewport(), below, true);
    }
    QCOMPARE(ViewMode, QStringLiteral("add"));
    QCOMPARE(SG->Cells(1, fields::Recipient), selected);
}

void TestJournalView::endOfTheJournalShowsWholeRows_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Ctrl+End") << QStringList{u"Ctrl+End"_s};
    QTest::newRow("Page Down") << QStringList(6, u"PgDown"_s);
    QTest::newRow("Down past the end") << QStringList(60, u"Down"_s);
}

void TestJournalView::endOfTheJournalShowsWholeRows()
{
    QFETCH(QStringList, keys);
    QByteArray file;
    for (int i = 0; i < 50; ++i)
        file += line(u"01.02.2026"_s, QString::number(i));
    start(file, true);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    StringGrid *SG = Form1->SG;
    clickButton(Form1->bj);
    ClickAt(SG->viewport(), cellCentre(1, 1));
    PressKeys(keys);
    QCOMPARE(SG->Row(), 50);
    // The top row shows whole under the header, and so does the last one.
    const int top = SG->rowAt(0);
    QCOMPARE(SG->rowViewportPosition(top), 0);
    const int last = SG->rowCount() - 1;
    QVERIFY(SG->rowViewportPosition(last) + SG->rowHeight(last) <= SG->viewport()->height());
}

QTEST_MAIN(TestJournalView)
#include "tst_journalview.moc"
