// The journal view and its commands, and the journal file at start and close.

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

#include <csignal>

#include "core/fields.h"
#include "core/formats.h"
#include "core/journal.h"
#include "core/recoveryfile.h"
#include "core/journalfile.h"
#include "core/journallock.h"
#include "tests/core/closedfolder.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/keys.h"
#include "tests/support/samplepayment.h"
#include "tests/support/smalldisk.h"
#include "tests/support/strict.h"
#include "tests/support/typing.h"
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

// Key by key to whichever widget has the focus, as a user types: the first
// key opens the cell's editor, Return closes it.
void typeIntoFocus(int row, const QString &text)
{
    Form1->SG->setFocus();
    Form1->SG->SetCurrent(1, row);
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // What the event loop does before the user's next action: the events
    // still due to the closed editor, then its deletion.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

// Answers each modal box as it opens, while the box's own event loop runs:
// the way a user answers it. One step a box, in order.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget *)>;
    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::tick);
        m_timer.start(10);
    }
    bool done() const { return m_steps.isEmpty(); }
    QStringList texts; // of each message box met

    // A click on the box's button that carries this text.
    static Step Click(const QString &label)
    {
        return [label](QWidget *w) {
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                if (b->text() == label)
                    return QTest::mouseClick(b, Qt::LeftButton);
        };
    }
    static Step Click(QMessageBox::StandardButton which)
    {
        return [which](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->button(which))
                QTest::mouseClick(box->button(which), Qt::LeftButton);
        };
    }
    // Types into the focused widget of the box, then Return.
    static Step Type(const QString &text)
    {
        return [text](QWidget *w) {
            // The offscreen platform has no window manager to make a new
            // dialog the active window.
            QApplication::setActiveWindow(w);
            QWidget *focus = QApplication::focusWidget();
            if (!focus)
                return;
            QTest::keyClicks(focus, text);
            QTest::keyClick(focus, Qt::Key_Return);
        };
    }

private:
    void tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == m_last || !w->isVisible() || m_steps.isEmpty())
            return;
        m_last = w;
        if (auto *box = qobject_cast<QMessageBox *>(w))
            texts << box->text();
        m_steps.takeFirst()(w);
    }

    QList<Step> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// The program's window in a process of its own (journal_window), on the
// given working folder.
class Program {
public:
    // Through `wrapper` (a program and its arguments, such as strace's) when given.
    explicit Program(const QString &folder, QStringList wrapper = {})
    {
        m_process.setWorkingDirectory(folder);
        wrapper << QStringLiteral(JOURNAL_WINDOW);
        m_process.start(wrapper.takeFirst(), wrapper);
    }
    ~Program()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The lines it printed up to and with the answer line; empty when it
    // never came.
    QStringList until(const QString &answer)
    {
        QStringList lines;
        for (;;) {
            while (m_process.canReadLine()) {
                lines << QString::fromUtf8(m_process.readLine()).trimmed();
                if (lines.last() == answer)
                    return lines;
            }
            if (!m_process.waitForReadyRead(60000))
                return {};
        }
    }
    QStringList command(const QString &line, const QString &answer)
    {
        m_process.write((line + u'\n').toUtf8());
        return until(answer);
    }
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
    bool finished() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(60000); }

private:
    QProcess m_process;
};

} // namespace

class TestJournalView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void switchShowsTheJournal();
    void switchBackRestoresTheGrid();
    void questionOnUnsavedTyping_data();
    void questionOnUnsavedTyping();
    void questionAfterStatusChoiceNoneAfterSave();
    void saveIntoFullJournal();
    void deleteRows_data();
    void deleteRows();
    void deleteOnEmptyJournal();
    void deleteTakesOnlyTheSelected_data();
    void deleteTakesOnlyTheSelected();
    void selectTakesTheEntryBack();
    void selectRedrawsThePreview();
    void checksFollowTheSelectNotTheJournal();
    void doubleClickInEntryViewOnlyRedraws();
    void loadAndCloseByteForByte();
    void closeWritesTheSavedEntries_data();
    void closeWritesTheSavedEntries();
    void emptiedJournalDeletesTheFile();
    void failedWriteKeepsTheWindowOpen();
    void changesAreWrittenAtOnce_data();
    void changesAreWrittenAtOnce();
    void changedOnDiskIsNeverWrittenOver_data();
    void changedOnDiskIsNeverWrittenOver();
    void loadedValuesGoBackByteForByte();
    void fullDiskWhileRunning();
    void failedCloseWaysOut_data();
    void failedCloseWaysOut();
    void realBoxesOnFailedClose();
    void journalHeldByAnotherWindow();
    void twoProgramsOneJournal();
    void readOnlyCopyFollowsAndTakesOver();
    void readOnlyCopyTakesOverFromAKilledHolder();
    void readOnlyCopyNeverWaitsForTheHolder();
    void readOnlyCopyAsksBeforeAnEntryReplacesTheTyped_data();
    void readOnlyCopyAsksBeforeAnEntryReplacesTheTyped();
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
    // Starts the program in the folder, the boxes answered by `dialogs`
    // (the real ones when null).
    void startIn(const QString &folder, std::unique_ptr<FakeDialogs> dialogs);
    // Two payments written, then the working folder gone and a third saved:
    // that one is in memory only.
    void loseTheWorkingFolder(std::unique_ptr<FakeDialogs> dialogs);
    // Closes the program and starts it again on the file the close wrote.
    void restart();
    // Entries A, B and C; the journal view, B highlighted by a click in the column.
    void highlightSecondOfThree(int col);
    // Another program takes the folder's journal and saves "First" in it;
    // this process is then a second program on it: read only, its one box
    // answered.
    void startBesideAHolder(std::unique_ptr<Program> &holder, BoxWatcher &boxes);
    // The read-only window has said the journal is free and taken it.
    void tookTheJournal(const BoxWatcher &boxes);
    // Typed into the recipient and saved: the journal's entry `entries`.
    void savedIntoTheJournal(const QString &typed, int entries);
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
    delete Form1; // and Form3 with it
    Form1 = nullptr;
    Form3 = nullptr;
    m_dlg.reset();
    // Each case starts afresh, with no unsaved payment of the one before.
    RemoveRecovery(RecoveryPath(m_dir.filePath(JournalFileName)));
    QDir::setCurrent(m_oldCwd);
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

// Starts the program in a fresh working directory holding the given file.
void TestJournalView::start(const QByteArray &file, bool withFile)
{
    if (withFile)
        writeFile(m_dir.filePath(JournalFileName), file);
    startIn(m_dir.path(), std::make_unique<FakeDialogs>());
}

void TestJournalView::startIn(const QString &folder, std::unique_ptr<FakeDialogs> dialogs)
{
    m_dlg = std::move(dialogs);
    QDir::setCurrent(folder);
    StartUp();
    QApplication::setActiveWindow(Form1);
}

void TestJournalView::loseTheWorkingFolder(std::unique_ptr<FakeDialogs> dialogs)
{
    const QString work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    startIn(work, std::move(dialogs));
    typeIntoFocus(fields::Recipient, QStringLiteral("A"));
    Form1->bsave->click();
    typeIntoFocus(fields::Recipient, QStringLiteral("B"));
    Form1->bsave->click();
    QCOMPARE(readFile(work + u"/"_s + JournalFileName).count("\r\n"), 2);
    QVERIFY(QDir(work).removeRecursively());
    typeIntoFocus(fields::Recipient, QStringLiteral("C"));
    Form1->bsave->click();
    QCOMPARE(EntryCount(Journal), 3);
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

void TestJournalView::startBesideAHolder(std::unique_ptr<Program> &holder, BoxWatcher &boxes)
{
    holder = std::make_unique<Program>(m_dir.path());
    QVERIFY(!holder->until(u"started"_s).isEmpty());
    QVERIFY(!holder->command(u"save First"_s, u"saved"_s).isEmpty());
    boxes.onBox = PressEnterIn;
    QDir::setCurrent(m_dir.path());
    StartUp();
    QCOMPARE(boxes.texts.size(), 1); // the journal is taken: read only
    Form1->show();
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QVERIFY(Form1->windowTitle().endsWith(u" — только чтение"_s));
    QCOMPARE(Form1->bsave->toolTip(), u"Сохранить в другой файл… (Ctrl+S)"_s);
}

void TestJournalView::tookTheJournal(const BoxWatcher &boxes)
{
    // The lock is looked at every few seconds; a loaded machine may be slower.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, 20000);
    QVERIFY2(boxes.texts[1].contains(u"освободился"_s), qPrintable(boxes.texts[1]));
    QVERIFY(!Form1->windowTitle().contains(u"только чтение"_s));
    QCOMPARE(Form1->bsave->toolTip(), u"Сохранить в журнал (Ctrl+S)"_s);
    // A window manager would give the activation back after the box; the
    // offscreen platform has none.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void TestJournalView::savedIntoTheJournal(const QString &typed, int entries)
{
    ClickValueCell(fields::Recipient);
    PressKeys({u"'%1'"_s.arg(typed), u"Return"_s, u"Ctrl+S"_s});
    JournalTable t;
    ParseJournal(readFile(m_dir.filePath(JournalFileName)), t);
    QCOMPARE(EntryCount(t), entries);
    QCOMPARE(t[size_t(entries - 1)].s[1], typed);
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
    // The payer and the amount next to the creation date; the cells keep
    // their columns, the entries their order.
    QCOMPARE(SG->horizontalHeader()->logicalIndex(1), 1 + fields::Payer);
    QCOMPARE(SG->horizontalHeader()->logicalIndex(2), 1 + fields::Amount);
    QCOMPARE(SG->horizontalHeader()->logicalIndex(3), 1);
    QVERIFY(SG->Options() & StringGrid::RowSelect);
    QVERIFY(!(SG->Options() & StringGrid::Editing));
    QCOMPARE(SG->Row(), 2); // the newest entry, whatever was current in the entry grid
}

void TestJournalView::switchBackRestoresTheGrid()
{
    start();
    type(fields::Recipient, QStringLiteral("OOO Roga"));
    m_dlg->saveAnswers = {SaveAnswer::DontSave};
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
    // What was typed comes back, the date too, and is still unsaved.
    for (int r = 0; r < 18; ++r)
        QCOMPARE(Form1->SG->Cells(1, r), r == fields::Recipient ? u"OOO Roga"_s
                                         : r == fields::Date    ? TodayText()
                                                                : QString());
    QCOMPARE(Modified, true);
    QCOMPARE(EntryCount(Journal), 0);
}

void TestJournalView::questionOnUnsavedTyping_data()
{
    QTest::addColumn<SaveAnswer>("answer");
    QTest::newRow("Yes saves") << SaveAnswer::Save;
    QTest::newRow("No saves nothing") << SaveAnswer::DontSave;
    QTest::newRow("Cancel stays") << SaveAnswer::Cancel;
}

void TestJournalView::questionOnUnsavedTyping()
{
    QFETCH(SaveAnswer, answer);
    start(line(u"01.02.2026"_s, u"Первый"_s), true);
    type(fields::Recipient, QStringLiteral("OOO Roga"));
    QVERIFY(Modified);
    m_dlg->saveAnswers = {answer};
    Form1->bj->click();
    QCOMPARE(m_dlg->questions, QStringList{QStringLiteral("Вы не сохранили введенные данные.\rСохранить?")});
    QCOMPARE(m_dlg->questionKinds.first(), AskKind::Information);
    QCOMPARE(ViewMode, answer == SaveAnswer::Cancel ? ViewAdd : ViewJournal);
    QCOMPARE(EntryCount(Journal), answer == SaveAnswer::Save ? 2 : 1);
    if (answer == SaveAnswer::Save) {
        QCOMPARE(Form1->SG->Cells(1, 2), QStringLiteral("OOO Roga"));
        QCOMPARE(Form1->SG->Cells(0, 2), TodayText());
        QCOMPARE(Form1->SG->Cells(18, 2), TodayText()); // the default date was saved too
    }
    // Whatever the answer, the entry view has the payment as typed.
    if (ViewMode == ViewJournal)
        Form1->bj->click();
    QCOMPARE(Form1->SG->Cells(1, fields::Recipient), QStringLiteral("OOO Roga"));
    QCOMPARE(Modified, answer != SaveAnswer::Save);
}

void TestJournalView::questionAfterStatusChoiceNoneAfterSave()
{
    start();
    Form1->SG->SetCurrent(1, fields::Status);
    Form1->CBStatus->setCurrentIndex(2);
    Q_EMIT Form1->CBStatus->activated(2);
    // A status picked is a change like any other.
    m_dlg->saveAnswers = {SaveAnswer::DontSave};
    Form1->bj->click();
    QCOMPARE(m_dlg->questions.size(), 1);
    Form1->bj->click();
    type(fields::Payer, QStringLiteral("Ivanov"));
    Form1->bsave->click();
    QCOMPARE(Modified, false);
    // The same payment again: asked first; Yes stores it twice.
    m_dlg->answers = {true};
    Form1->bsave->click();
    QCOMPARE(m_dlg->questions.last(),
             u"Этот платёж уже сохранён: запись 1: Ivanov от %1.\rСохранить его ещё раз?"_s.arg(TodayText()));
    Form1->bj->click();
    QCOMPARE(m_dlg->questions.size(), 2);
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
    Form1->bj->click(); // Yes into a full journal: refused, and the form stays
    QCOMPARE(m_dlg->messages,
             QStringList{QStringLiteral("Журнал полностью заполнен.\rУдалите ненужные данные.")});
    QCOMPARE(ViewMode, ViewAdd);
    QCOMPARE(Form1->SG->Cells(1, fields::Recipient), QStringLiteral("one more"));
    QVERIFY(Modified);
    // No: the journal opens, and the payment waits for the return.
    m_dlg->answers = {false};
    Form1->bj->click();
    QCOMPARE(ViewMode, ViewJournal);
    QCOMPARE(Form1->SG->RowCount(), 1001);
    QCOMPARE(Form1->SG->Cells(1, 1000), QStringLiteral("last"));
    QCOMPARE(Form1->SG->Row(), 1000);
    Form1->bj->click();
    QCOMPARE(Form1->SG->Cells(1, fields::Recipient), QStringLiteral("one more"));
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
    start(line(u"1"_s, u"A"_s, u"1"_s) + line(u"2"_s, u"B"_s, u"2"_s) + line(u"3"_s, u"C"_s, u"3"_s), true);
    Form1->bj->click();
    Form1->SG->SetCurrent(0, row);
    m_dlg->answers = {false};
    Form1->bdelete->click();
    QCOMPARE(EntryCount(Journal), 3); // No changes nothing
    m_dlg->answers = {true};
    Form1->bdelete->click();
    QCOMPARE(m_dlg->questions.last(), u"Удалить запись %1: %2,00?"_s.arg(row).arg(row));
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

void TestJournalView::deleteTakesOnlyTheSelected_data()
{
    QTest::addColumn<QList<int>>("clicks"); // rows clicked; a negative one with Ctrl
    QTest::addColumn<QString>("question");  // empty: none asked
    QTest::addColumn<QStringList>("left");
    QTest::newRow("the highlighted entry unselected with Ctrl") << QList<int>{2, -2} << QString()
                                                                << QStringList{u"A"_s, u"B"_s, u"C"_s};
    QTest::newRow("the one left selected, the highlight on another")
        << QList<int>{1, -3, -1} << u"Удалить запись 3: 3,00?"_s << QStringList{u"A"_s, u"B"_s};
    QTest::newRow("two selected with Ctrl")
        << QList<int>{1, -3} << u"Удалить 2 записи?\rПервая из них — запись 1: 1,00."_s
        << QStringList{u"B"_s};
}

// Delete takes what is selected, whatever the highlight's place: with
// nothing selected it deletes nothing and says why.
void TestJournalView::deleteTakesOnlyTheSelected()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    start(line(u"1"_s, u"A"_s, u"1"_s) + line(u"2"_s, u"B"_s, u"2"_s) + line(u"3"_s, u"C"_s, u"3"_s), true);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    clickButton(Form1->bj);
    QWindow *window = Form1->windowHandle();
    for (const int row : clicks) {
        const QPoint at = Form1->SG->viewport()->mapTo(Form1, cellCentre(1, std::abs(row)));
        QTest::mouseClick(window, Qt::LeftButton, row < 0 ? Qt::ControlModifier : Qt::NoModifier, at);
    }
    m_dlg->answers = {true};
    PressKeys({u"Delete"_s});
    QCOMPARE(m_dlg->questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(m_dlg->messages, question.isEmpty() ? QStringList{u"Не выбрано ни одной записи."_s} : QStringList());
    QStringList kept;
    for (int i = 0; i < EntryCount(Journal); ++i)
        kept << Journal[size_t(i)].s[1];
    QCOMPARE(kept, left);
    JournalTable onDisk;
    ParseJournal(readFile(m_dir.filePath(JournalFileName)), onDisk);
    QCOMPARE(EntryCount(onDisk), int(left.size()));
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
    // The journal marks the entry with a problem: the cell, and its creation date with all of them.
    const QStringList inJournal{u"1,0 "_s + FieldLabels.at(fields::TaxInn) + u": ИНН: неверная контрольная цифра"_s,
                                u"1,3 ИНН: неверная контрольная цифра"_s};

    Form1->bj->click();
    QCOMPARE(marked(), inJournal);
    SG->SetCurrent(3, 2);
    Form1->bselect->click();
    QCOMPARE(marked(), QStringList{u"2,1 ИНН: неверная контрольная цифра"_s});

    Form1->bj->click();
    QCOMPARE(marked(), inJournal);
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
    // The file's place is taken by a directory the save cannot replace.
    QVERIFY(QFile::rename(JournalFileName, QStringLiteral("kept")));
    QVERIFY(QDir().mkdir(JournalFileName));
    type(fields::Recipient, QStringLiteral("new"));
    Form1->bsave->click();
    QCOMPARE(m_dlg->errors.size(), 1);
    QVERIFY(m_dlg->errors[0].contains(QStringLiteral("осталось в журнале программы")));
    QCOMPARE(EntryCount(Journal), 2);
    // The close offers the ways out; "Отмена" keeps the window open.
    QVERIFY(!Form1->close());
    QVERIFY(Form1->isVisible());
    QCOMPARE(m_dlg->failedCloses.size(), 1);
    QVERIFY(m_dlg->failedCloses[0].contains(QStringLiteral("не обычный файл")));
    QCOMPARE(EntryCount(Journal), 2);
    // Once the way is clear, the next close writes the whole journal.
    QVERIFY(QDir().rmdir(JournalFileName));
    QVERIFY(Form1->close());
    const QByteArray written = readFile(JournalFileName);
    QVERIFY(written.startsWith(file));
    QCOMPARE(written.count("\r\n"), 2);
}

void TestJournalView::changesAreWrittenAtOnce_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("save") << false;
    QTest::newRow("delete") << true;
}

void TestJournalView::changesAreWrittenAtOnce()
{
    QFETCH(bool, deleting);
    const QByteArray file = line(u"01.02.2026"_s, u"A"_s) + line(u"02.02.2026"_s, u"B"_s);
    start(file, true);
    if (deleting) {
        Form1->bj->click();
        Form1->SG->SetCurrent(0, 1);
        m_dlg->answers = {true};
        Form1->bdelete->click();
        QCOMPARE(readFile(JournalFileName), line(u"02.02.2026"_s, u"B"_s));
    } else {
        type(fields::Recipient, QStringLiteral("C"));
        Form1->bsave->click();
        QVERIFY(readFile(JournalFileName).startsWith(file));
        QCOMPARE(readFile(JournalFileName).count("\r\n"), 3);
    }
    QVERIFY(m_dlg->errors.isEmpty());
    // The close has nothing left to write: a file changed since stays as it is.
    writeFile(JournalFileName, "changed elsewhere");
    QVERIFY(Form1->close());
    QCOMPARE(readFile(JournalFileName), QByteArray("changed elsewhere"));
}

void TestJournalView::changedOnDiskIsNeverWrittenOver_data()
{
    QTest::addColumn<bool>("load"); // the answer to the offer to load the file again
    QTest::newRow("loaded again") << true;
    QTest::newRow("kept in the window") << false;
}

// Another program changes the journal while this one holds it: the next
// save writes nothing over it, says so, and offers to load it.
void TestJournalView::changedOnDiskIsNeverWrittenOver()
{
    QFETCH(bool, load);
    start(line(u"01.02.2026"_s, u"A"_s), true);
    const QByteArray edited = line(u"01.02.2026"_s, u"A"_s) + line(u"03.02.2026"_s, u"edited"_s);
    writeFile(JournalFileName, edited);
    m_dlg->answers = {load};
    type(fields::Recipient, QStringLiteral("C"));
    Form1->bsave->click();
    QCOMPARE(readFile(JournalFileName), edited);
    QCOMPARE(m_dlg->questions.size(), 1);
    QVERIFY2(m_dlg->questions[0].contains(u"изменила другая программа"_s)
                 && m_dlg->questions[0].contains(u"Загрузить журнал из файла?"_s),
             qPrintable(m_dlg->questions[0]));
    QVERIFY(m_dlg->errors.isEmpty());
    QCOMPARE(EntryCount(Journal), 2);
    Form1->bj->click();
    QCOMPARE(Form1->SG->Cells(1, 2), load ? u"edited"_s : u"C"_s);
    if (load) {
        // The journal as loaded is this run's to write again.
        Form1->SG->SetCurrent(0, 1);
        m_dlg->answers = {true};
        Form1->bdelete->click();
        QCOMPARE(readFile(JournalFileName), line(u"03.02.2026"_s, u"edited"_s));
        QVERIFY(Form1->close());
    } else {
        // Nor is the close: it offers the ways out, and stays when asked to.
        QVERIFY(!Form1->close());
        QCOMPARE(m_dlg->failedCloses.size(), 1);
        QCOMPARE(readFile(JournalFileName), edited);
    }
}

void TestJournalView::loadedValuesGoBackByteForByte()
{
    // Vertical tab, form feed and lone CRs in values, as another program may write them.
    const QByteArray file = "01.02.2026|a\x0b"
                            "b|c\x0c"
                            "d|e\rf"
                            + QByteArray(15, '|') + "\r\r\n";
    start(file, true);
    QCOMPARE(EntryCount(Journal), 1);
    type(fields::Recipient, QStringLiteral("new"));
    Form1->bsave->click();
    QVERIFY(Form1->close());
    const QByteArray written = readFile(JournalFileName);
    QVERIFY2(written.startsWith(file), written.toPercentEncoding().constData());
    QCOMPARE(written.count("\r\n"), 2);
}

void TestJournalView::fullDiskWhileRunning()
{
    SmallDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QByteArray file = line(u"01.02.2026"_s, u"old"_s);
    writeFile(disk.filePath(JournalFileName), file);
    startIn(disk.path(), std::make_unique<FakeDialogs>());
    QVERIFY(disk.fill());

    type(fields::Recipient, QStringLiteral("new"));
    Form1->bsave->click();
    QCOMPARE(m_dlg->errors.size(), 1);
    QVERIFY2(m_dlg->errors[0].contains(QStringLiteral("Нет места на диске")), qPrintable(m_dlg->errors[0]));
    QCOMPARE(readFile(JournalFileName), file);
    // The payment stays in the journal, and shows there.
    QCOMPARE(EntryCount(Journal), 2);
    Form1->bj->click();
    QCOMPARE(Form1->SG->Cells(1, 2), QStringLiteral("new"));

    // Still full: trying again fails and says so again.
    m_dlg->closeAnswers = {FailedCloseChoice::Retry, FailedCloseChoice::Stay};
    QVERIFY(!Form1->close());
    QCOMPARE(m_dlg->failedCloses.size(), 2);
    for (const QString &text : m_dlg->failedCloses)
        QVERIFY2(text.contains(QStringLiteral("Нет места на диске")), qPrintable(text));
    QCOMPARE(readFile(JournalFileName), file);

    disk.empty();
    QVERIFY(Form1->close());
    QCOMPARE(m_dlg->failedCloses.size(), 2);
    const QByteArray written = readFile(JournalFileName);
    QVERIFY(written.startsWith(file));
    QCOMPARE(written.count("\r\n"), 2);
    QVERIFY(written.contains("|new|"));
}

void TestJournalView::failedCloseWaysOut_data()
{
    QTest::addColumn<QList<int>>("choices"); // FailedCloseChoice, one a box
    QTest::addColumn<QStringList>("files");  // chosen in the file dialogs; "" cancels
    QTest::addColumn<QList<bool>>("confirms");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("writtenTo"); // the other file written, if any

    const int retry = int(FailedCloseChoice::Retry), elsewhere = int(FailedCloseChoice::SaveElsewhere),
              quit = int(FailedCloseChoice::Quit), stay = int(FailedCloseChoice::Stay);
    QTest::newRow("to another file") << QList<int>{elsewhere} << QStringList{u"other.base"_s} << QList<bool>{}
                                     << true << u"other.base"_s;
    QTest::newRow("file dialog cancelled, then back to the program")
        << QList<int>{elsewhere, stay} << QStringList{QString()} << QList<bool>{} << false << QString();
    QTest::newRow("another file fails too, then quit")
        << QList<int>{elsewhere, quit} << QStringList{u"no/such/folder/other.base"_s} << QList<bool>{true}
        << true << QString();
    QTest::newRow("quit declined, retry fails, back to the program")
        << QList<int>{quit, retry, stay} << QStringList{} << QList<bool>{false} << false << QString();
}

void TestJournalView::failedCloseWaysOut()
{
    QFETCH(QList<int>, choices);
    QFETCH(QStringList, files);
    QFETCH(QList<bool>, confirms);
    QFETCH(bool, closed);
    QFETCH(QString, writtenTo);

    auto dialogs = std::make_unique<FakeDialogs>();
    for (const int c : choices)
        dialogs->closeAnswers << FailedCloseChoice(c);
    for (const QString &f : files)
        dialogs->fileNames << (f.isEmpty() ? f : m_dir.filePath(f));
    dialogs->answers = confirms;
    loseTheWorkingFolder(std::move(dialogs));
    QCOMPARE(m_dlg->errors.size(), 1);
    const QByteArray journal = SerializeJournal(Journal);

    QCOMPARE(Form1->close(), closed);
    QCOMPARE(m_dlg->failedCloses.size(), choices.size());
    QVERIFY2(m_dlg->failedCloses[0].contains(QStringLiteral("Папка файла не найдена")),
             qPrintable(m_dlg->failedCloses[0]));
    if (files.size() == 1 && files[0].contains(u'/'))
        QVERIFY(m_dlg->failedCloses[1].contains(QStringLiteral("«other.base»")));
    // The confirmation says what quitting loses: the file went with its
    // folder, so all three entries.
    QCOMPARE(m_dlg->questions.size(), confirms.size());
    for (const QString &q : m_dlg->questions)
        QVERIFY2(q.contains(QStringLiteral("будут потеряны: 3.")), qPrintable(q));
    if (!writtenTo.isEmpty())
        QCOMPARE(readFile(m_dir.filePath(writtenTo)), journal);
    QCOMPARE(EntryCount(Journal), 3);
}

void TestJournalView::realBoxesOnFailedClose()
{
    const QString other = m_dir.filePath(QStringLiteral("other.base"));
    ModalDriver driver({
        ModalDriver::Click(QMessageBox::Ok), // the save's error
        ModalDriver::Click(QStringLiteral("Повторить")),
        ModalDriver::Click(QStringLiteral("Выйти без сохранения")), ModalDriver::Click(QMessageBox::No),
        ModalDriver::Click(QStringLiteral("Сохранить в другой файл…")),
        ModalDriver::Type(other), // the file dialog
    });
    loseTheWorkingFolder(nullptr);
    QVERIFY(Form1->close());
    QVERIFY(driver.done());
    QCOMPARE(driver.texts.size(), 5);
    QVERIFY2(driver.texts[0].contains(QStringLiteral("осталось в журнале программы")),
             qPrintable(driver.texts[0]));
    for (const int i : {1, 2, 4})
        QVERIFY2(driver.texts[i].contains(QStringLiteral("Папка файла не найдена")),
                 qPrintable(driver.texts[i]));
    QVERIFY2(driver.texts[3].contains(QStringLiteral("будут потеряны: 3.")), qPrintable(driver.texts[3]));
    QVERIFY(!Form1->isVisible());
    const QByteArray written = readFile(other);
    QCOMPARE(written.count("\r\n"), 3);
    QVERIFY(written.contains("|C|"));
}

void TestJournalView::journalHeldByAnotherWindow()
{
    const QByteArray file = line(u"01.02.2026"_s, u"A"_s);
    JournalLock other; // another program's, as the system sees it
    QCOMPARE(other.take(m_dir.filePath(JournalFileName)), JournalLock::State::Held);
    start(file, true);
    QCOMPARE(m_dlg->messages, QStringList{JournalBusyText()});
    QCOMPARE(EntryCount(Journal), 1); // it shows the journal all the same

    QVERIFY(Form1->windowTitle().endsWith(u" — только чтение"_s));

    // Its save offers another file: the journal as read, with the payment after it.
    type(fields::Recipient, QStringLiteral("B"));
    const QString elsewhere = m_dir.filePath(u"other.base"_s);
    m_dlg->fileNames = {m_dir.filePath(JournalFileName), elsewhere};
    Form1->bsave->click(); // not into the journal another program writes
    QCOMPARE(m_dlg->messages, (QStringList{JournalBusyText(), JournalBusyText()}));
    QVERIFY(Modified);
    Form1->bsave->click();
    QCOMPARE(m_dlg->fileCaptions, QStringList(2, u"Сохранить в другой файл"_s));
    QVERIFY(readFile(elsewhere).startsWith(file));
    JournalTable kept;
    ParseJournal(readFile(elsewhere), kept);
    QCOMPARE(EntryCount(kept), 2);
    QCOMPARE(kept[1].s[0], TodayText());
    QCOMPARE(kept[1].s[1 + fields::Recipient], u"B"_s);
    QVERIFY(!Modified);
    QCOMPARE(EntryCount(Journal), 1);

    type(fields::Recipient, QStringLiteral("C"));
    Form1->bj->click(); // no question: the payment waits for the return
    QVERIFY(m_dlg->questions.isEmpty());
    Form1->SG->SetCurrent(0, 1);
    m_dlg->answers = {true};
    Form1->bdelete->click();
    QCOMPARE(m_dlg->messages.size(), 3); // refused before any question
    QVERIFY(m_dlg->questions.isEmpty());
    QCOMPARE(EntryCount(Journal), 1);

    // The close asks, as it may lose the payment; «Нет» closes.
    m_dlg->saveAnswers = {SaveAnswer::DontSave};
    QVERIFY(Form1->close());
    QCOMPARE(m_dlg->questions, QStringList{u"Вы не сохранили введенные данные.\rСохранить?"_s});
    QVERIFY(m_dlg->errors.isEmpty());
    QVERIFY(m_dlg->failedCloses.isEmpty());
    QCOMPARE(readFile(JournalFileName), file);
}

void TestJournalView::twoProgramsOneJournal()
{
    const QString folder = m_dir.path();
    const QString path = m_dir.filePath(JournalFileName);
    const QString busy = u"message: "_s + JournalBusyText();
    auto entries = [&] {
        QStringList names;
        JournalTable t;
        ParseJournal(readFile(path), t);
        for (int i = 0; i < EntryCount(t); ++i)
            names << t[std::size_t(i)].s[1];
        return names;
    };

    auto first = std::make_unique<Program>(folder);
    QVERIFY(!first->until(u"started"_s).isEmpty());
    QVERIFY(!first->command(u"save First"_s, u"saved"_s).isEmpty());
    QCOMPARE(entries(), QStringList{u"First"_s}); // on the disk at once

    // A second program on the same folder says the journal is taken, and
    // neither its save nor its close writes anything.
    {
        Program second(folder);
        const QStringList started = second.until(u"started"_s);
        QVERIFY2(started.contains(busy), qPrintable(started.join(u'\n')));
        const QStringList saved = second.command(u"save Second"_s, u"saved"_s);
        QVERIFY2(saved.contains(u"saveFile: Сохранить в другой файл"_s), qPrintable(saved.join(u'\n')));
        // The payment it could not save: the close asks about it.
        QCOMPARE(second.command(u"close"_s, u"closed"_s),
                 (QStringList{u"question: Вы не сохранили введенные данные. Сохранить?"_s, u"closed"_s}));
        QVERIFY(second.finished());
    }
    QCOMPARE(entries(), QStringList{u"First"_s});

    // Killed right after a save, the first program has lost nothing...
    QVERIFY(!first->command(u"save Third"_s, u"saved"_s).isEmpty());
    first->kill();
    first.reset();
    QCOMPARE(entries(), (QStringList{u"First"_s, u"Third"_s}));

    // ...and the next program takes over the lock it left.
    Program next(folder);
    const QStringList started = next.until(u"started"_s);
    QCOMPARE(started, QStringList{u"started"_s});
    QCOMPARE(next.command(u"save Fourth"_s, u"saved"_s), QStringList{u"saved"_s});
    QCOMPARE(next.command(u"close"_s, u"closed"_s), QStringList{u"closed"_s});
    QCOMPARE(entries(), (QStringList{u"First"_s, u"Third"_s, u"Fourth"_s}));
}

void TestJournalView::readOnlyCopyFollowsAndTakesOver()
{
    // This process is the second program, with the real boxes.
    std::unique_ptr<Program> first;
    BoxWatcher boxes;
    startBesideAHolder(first, boxes);
    if (QTest::currentTestFailed())
        return;

    // Typed, then off to the journal: no question it could not keep.
    ClickValueCell(fields::Recipient);
    PressKeys({u"'Typed'"_s, u"Return"_s, u"Ctrl+J"_s});
    QCOMPARE(ViewMode, ViewJournal);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(Form1->SG->Cells(1, 1), u"First"_s);

    // Its view follows what the first program saves.
    QVERIFY(!first->command(u"save Second"_s, u"saved"_s).isEmpty());
    QTRY_COMPARE(Form1->SG->Cells(1, 2), u"Second"_s);
    QCOMPARE(EntryCount(Journal), 2);

    // The first closes: this one says so and takes the journal, read anew.
    QVERIFY(!first->command(u"close"_s, u"closed"_s).isEmpty());
    QVERIFY(first->finished());
    first.reset();
    tookTheJournal(boxes);
    if (QTest::currentTestFailed())
        return;
    // Its saves now go into the journal.
    PressKeys({u"Escape"_s});
    savedIntoTheJournal(u"Third"_s, 3);
    QCOMPARE(boxes.texts.size(), 2);
}

void TestJournalView::readOnlyCopyAsksBeforeAnEntryReplacesTheTyped_data()
{
    QTest::addColumn<int>("button"); // the question's button pressed
    QTest::addColumn<QString>("recipient"); // in the entry view afterwards
    QTest::newRow("«Отмена» keeps the typed payment") << int(QMessageBox::Cancel) << u"Typed"_s;
    QTest::newRow("«Нет» takes the entry") << int(QMessageBox::No) << u"First"_s;
}

// The read-only window lets a typed payment wait through the switch to the
// journal; an entry taken from there would replace it, so it asks first.
void TestJournalView::readOnlyCopyAsksBeforeAnEntryReplacesTheTyped()
{
    QFETCH(int, button);
    QFETCH(QString, recipient);
    std::unique_ptr<Program> first;
    BoxWatcher boxes;
    startBesideAHolder(first, boxes);
    if (QTest::currentTestFailed())
        return;
    boxes.onBox = [button](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->button(QMessageBox::StandardButton(button)))
            QTest::mouseClick(box->button(QMessageBox::StandardButton(button)), Qt::LeftButton);
    };
    ClickValueCell(fields::Recipient);
    PressKeys({u"'Typed'"_s, u"Return"_s, u"Ctrl+J"_s});
    QCOMPARE(ViewMode, ViewJournal);
    QCOMPARE(boxes.texts.size(), 1);
    PressKeys({u"Return"_s});
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.texts.last(), u"Вы не сохранили введенные данные.\nСохранить?"_s);
    if (button == QMessageBox::Cancel) {
        QCOMPARE(ViewMode, ViewJournal);
        // A window manager would give the activation back after the box; the
        // offscreen platform has none.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        PressKeys({u"Escape"_s});
    }
    QCOMPARE(ViewMode, ViewAdd);
    QCOMPARE(Form1->SG->Cells(1, fields::Recipient), recipient);
    QCOMPARE(Modified, button == QMessageBox::Cancel);
}

// A holder killed without a word changes nothing in the folder: only the
// look at the lock, now and then, tells the read-only window it may take
// the journal.
void TestJournalView::readOnlyCopyTakesOverFromAKilledHolder()
{
    std::unique_ptr<Program> holder;
    BoxWatcher boxes;
    startBesideAHolder(holder, boxes);
    if (QTest::currentTestFailed())
        return;
    holder->kill();
    holder.reset();
    tookTheJournal(boxes);
    if (QTest::currentTestFailed())
        return;
    savedIntoTheJournal(u"Second"_s, 2);
    QCOMPARE(boxes.texts.size(), 2);
}

// The read-only window looks at the lock now and then. A holder that locks
// the journal itself, for want of a lock file, may keep it for hours: a look
// that gave it time to let go, as a start does, would stop the window each
// time. The second program runs under strace; once it has started, its
// window's thread looks at the journal's lock and never sleeps.
void TestJournalView::readOnlyCopyNeverWaitsForTheHolder()
{
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    const QString journal = m_dir.filePath(JournalFileName);
    {
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("01.01.2024|First|||||||||||||||||\r\n") > 0);
    }
    std::unique_ptr<Program> holder;
    {
        // No lock file can be made: the holder locks the journal itself.
        ClosedFolder closed(m_dir.path());
        if (!closed.isClosed())
            QSKIP(qPrintable(closed.whyNot()));
        holder = std::make_unique<Program>(m_dir.path());
        QVERIFY(!holder->until(u"started"_s).isEmpty());
    }
    // A lock file made since, by an earlier version or another user's start.
    {
        QFile lock(journal + u".lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
    }
    QTemporaryDir traceDir;
    const QString log = traceDir.filePath(u"trace"_s);
    Program reader(m_dir.path(), {strace, u"-f"_s, u"-qq"_s, u"-y"_s, u"-o"_s, log, u"-e"_s,
                                  u"trace=write,fcntl,nanosleep,clock_nanosleep"_s});
    QVERIFY(!reader.until(u"started"_s).isEmpty());
    // The calls of the window's thread (the process's first) after "started".
    const auto afterStart = [&log] {
        QFile f(log);
        QStringList calls;
        if (!f.open(QIODevice::ReadOnly))
            return calls;
        const QList<QByteArray> lines = f.readAll().split('\n');
        const QByteArray main = lines.value(0).split(' ').value(0);
        bool started = false;
        for (const QByteArray &line : lines) {
            if (!line.startsWith(main + ' '))
                continue;
            if (started)
                calls << QString::fromUtf8(line);
            else
                started = line.contains("write(1") && line.contains("started");
        }
        return calls;
    };
    const auto looks = [&] {
        return afterStart().filter(u"F_OFD_GETLK"_s).filter(JournalFileName + u">"_s).size();
    };
    // Three looks: the poll's, every two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(looks() >= 3, 60000);
    const QStringList sleeps = afterStart().filter(QRegularExpression(u"nanosleep\\("_s));
    QVERIFY2(sleeps.isEmpty(), qPrintable(sleeps.mid(0, 3).join(u'\n')));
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
