// The journal view with its commands, and the close with its ways out when
// the journal cannot be written; the journal itself is its session's.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "core/amount.h"
#include "core/checks.h"
#include "core/characters.h"
#include "core/fields.h"
#include "core/formats.h"
#include "core/journal.h"
#include "core/journalfind.h"
#include "core/journalformat.h"
#include "ui/dialogs.h"
#include "ui/findbar.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/stringgrid.h"

namespace {

constexpr unsigned JournalOptions = StringGrid::FixedVertLine | StringGrid::FixedHorzLine
                                    | StringGrid::VertLine | StringGrid::HorzLine | StringGrid::RowSelect
                                    | StringGrid::MultiSelect;

// The journal table's columns from the left: the payer and the amount next
// to the creation date, where they are read without scrolling.
const QList<int> JournalColOrder{0, 1 + fields::Payer, 1 + fields::Amount};

// What a column needs to show its values whole, within bounds: one long
// recipient does not push the rest out of view.
constexpr int NarrowestCol = 40;
constexpr int WidestCol = 250;
constexpr int HeaderRoom = 100; // of a header wider than its values

const QString UnsavedQuestion =
    JoinLines({QStringLiteral("Вы не сохранили введенные данные."), QStringLiteral("Сохранить?")});

// A value shown in a question: a hand-made journal may hold any length.
QString Shown(const QString &value)
{
    constexpr qsizetype Most = 60;
    const QString v = value.trimmed();
    const QString cut = FirstCharacters(v, Most);
    return cut.size() < v.size() ? cut + u'…' : cut;
}

// "1 500,00" for "1500": the amount as a person reads it; as typed when malformed.
QString ReadableAmount(const QString &amount)
{
    const AmountCheck c = SplitAmount(amount);
    if (!c.parts)
        return amount;
    QString roubles = c.parts->roubles;
    for (qsizetype i = roubles.size() - 3; i > 0; i -= 3)
        roubles.insert(i, u' ');
    return roubles + u',' + c.parts->kopecks;
}

// "запись 17: Петров Пётр, 1 500,00 от 01.12.2026", by the entry's number.
QString EntryName(int slot)
{
    const JournalEntry &e = Journal[size_t(slot)];
    QStringList what;
    for (const QString &v : {Shown(e.s[1 + fields::Payer]), Shown(ReadableAmount(e.s[1 + fields::Amount]))})
        if (!v.isEmpty())
            what << v;
    QString name = QStringLiteral("запись %1").arg(slot + 1);
    if (!what.isEmpty())
        name += QStringLiteral(": ") + what.join(QStringLiteral(", "));
    if (const QString date = Shown(e.s[1 + fields::Date]); !date.isEmpty())
        name += QStringLiteral(" от ") + date;
    return name;
}

// "1 запись", "3 записи", "11 записей".
QString EntriesText(int n)
{
    const int ones = n % 10;
    const int tens = n % 100;
    const QString word = ones == 1 && tens != 11                              ? QStringLiteral("запись")
                         : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? QStringLiteral("записи")
                                                                              : QStringLiteral("записей");
    return QStringLiteral("%1 %2").arg(n).arg(word);
}

QString DeleteQuestion(const QList<int> &slots)
{
    if (slots.size() == 1)
        return QStringLiteral("Удалить %1?").arg(EntryName(slots.first()));
    return JoinLines({QStringLiteral("Удалить %1?").arg(EntriesText(int(slots.size()))),
                      QStringLiteral("Первая из них — %1.").arg(EntryName(slots.first()))});
}

void FitColumns(StringGrid *SG)
{
    const LayoutUnits u = UnitsOf(SG->font());
    const QFontMetrics values(SG->font());
    const QFontMetrics header(SG->horizontalHeader()->font());
    for (int c = 0; c < SG->ColCount(); ++c) {
        int widest = std::min(header.horizontalAdvance(SG->Cells(c, 0)), u(HeaderRoom));
        // A journal repeats its recipients and banks: each text measured once.
        QSet<QString> measured;
        for (int r = 1; r < SG->RowCount(); ++r) {
            const QString v = FirstCharacters(SG->Cells(c, r), 100);
            if (!measured.contains(v)) {
                measured.insert(v);
                widest = std::max(widest, values.horizontalAdvance(v));
            }
        }
        SG->SetColWidths(c, std::clamp(widest + u(12), u(NarrowestCol), u(WidestCol)));
    }
}

// The question before quitting with unwritten changes: how many saved
// payments go with them.
QString QuitWithoutSavingText(int lostEntries)
{
    const QString loss =
        lostEntries > 0
            ? QStringLiteral("Сохранённые платежи, не записанные в файл, будут потеряны: %1.")
                  .arg(lostEntries)
            : QStringLiteral("Удаление записей не записано в файл: удалённые записи вернутся в журнал "
                             "при следующем запуске.");
    return JoinLines({loss, QStringLiteral("Выйти без сохранения?")});
}

} // namespace

void TForm1::connectJournal()
{
    connect(&m_session, &JournalSession::notice, this, [](const QString &text) { dialogs().Message(text); });
    connect(&m_session, &JournalSession::failure, this, [](const QString &text) { dialogs().Error(text); });
    connect(&m_session, &JournalSession::tableChanged, this, [this] {
        if (ViewMode == ViewJournal)
            TableToView();
    });
    connect(&m_session, &JournalSession::changedOnDisk, this, [this](const QString &text) {
        const QString question = JoinLines(
            {text, QString(),
             QStringLiteral("Загрузить журнал из файла? Изменения, сделанные здесь и не записанные в файл, "
                            "пропадут. Если ответить «Нет», они останутся в окне, и при выходе журнал можно "
                            "будет сохранить в другой файл.")});
        if (dialogs().Ask(question, AskKind::Confirmation))
            m_session.reload();
    });
    connect(&m_session, &JournalSession::readOnlyChanged, this, [this] {
        updateCaption();
        updateCommands();
    });
}

void TForm1::LtoF() { m_session.open(); }

QString TForm1::StoF() { return m_session.write(); }

bool TForm1::FormClose()
{
    // A read-only journal never changes, so it is never written here.
    if (!m_session.unwritten())
        return true;
    QString failure = StoF();
    while (!failure.isEmpty()) {
        const QString text = JoinLines(
            {failure, QString(),
             QStringLiteral(
                 "Можно повторить запись, сохранить журнал в другой файл или выйти без сохранения.")});
        switch (dialogs().AskFailedClose(text)) {
        case FailedCloseChoice::Retry:
            failure = StoF();
            break;
        case FailedCloseChoice::SaveElsewhere: {
            const QString other = dialogs().AskSaveFileName(QStringLiteral("Сохранить журнал в другой файл"),
                                                            QDir::home().filePath(JournalFileName));
            if (other.isEmpty())
                break;
            failure = m_session.writeTo(other);
            if (failure.isEmpty())
                return true;
            break;
        }
        case FailedCloseChoice::Quit:
            if (dialogs().Ask(QuitWithoutSavingText(m_session.unwrittenEntries()), AskKind::Confirmation))
                return true;
            break;
        case FailedCloseChoice::Stay:
            return false;
        }
    }
    return true;
}

bool TForm1::KeepTypedPayment()
{
    if (!Modified)
        return true;
    switch (dialogs().AskSave(UnsavedQuestion)) {
    case SaveAnswer::Save:
        return bsaveClick();
    case SaveAnswer::DontSave:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

std::array<QString, fields::Count> TForm1::EntryValues() const
{
    if (ViewMode != ViewAdd && m_typed)
        return *m_typed;
    std::array<QString, fields::Count> values;
    for (int r = 0; r < fields::Count; ++r)
        values[size_t(r)] = SG->Cells(1, r);
    return values;
}

void TForm1::bjClick()
{
    if (ViewMode == ViewAdd) {
        // A read-only copy could not save into this journal: it asks nothing.
        // Either way the payment waits for the return to the entry view.
        if (!m_session.readOnly() && !KeepTypedPayment())
            return;
        m_typed = EntryValues();
        saveNote->hide();
        bj->setText(QStringLiteral("Данные"));
        bsave->hide();
        bpreview->hide();
        HidePreview();
        bprint->hide();
        cb->hide();
        fcb->hide();
        cbox->hide();
        CBStatus->hide();
        bdelete->show();
        bselect->show();
        ViewMode = ViewJournal;
        TableToView();
        updateCommands();
    } else {
        CloseFindBar();
        bj->setText(QStringLiteral("Журнал"));
        bdelete->hide();
        bselect->hide();
        bsave->show();
        bpreview->show();
        bprint->show();
        cbox->show();
        cb->show();
        fcb->show();
        ViewMode = ViewAdd;
        TableToAdd();
        if (m_typed)
            for (int r = 0; r < fields::Count; ++r)
                SG->SetCells(1, r, (*m_typed)[size_t(r)]);
        m_typed.reset();
        updateCommands();
        if (bpreview->isChecked())
            ShowPreviewAgain();
    }
}

// An entry the checks find fault with (an old template's former KPP, a
// typo) is tinted where it is wrong; its creation date says all of it.
void TForm1::MarkEntryProblems(int slot, QString *staleNote)
{
    std::array<QString, fields::Count> values;
    for (int r = 0; r < fields::Count; ++r)
        values[size_t(r)] = Journal[size_t(slot)].s[size_t(r + 1)];
    QStringList all;
    for (const DetailProblem &p : PaymentProblems(values, false, staleNote)) {
        SG->SetCellProblem(p.row + 1, slot + 1, p.reason);
        all << QStringLiteral("%1: %2").arg(FieldLabels.at(p.row), p.reason);
    }
    if (!all.isEmpty())
        SG->SetCellProblem(0, slot + 1, all.join(u'\n'));
}

void TForm1::TableToView()
{
    // Coming from the entry view the highlight starts on the newest entry;
    // laid out again after a delete it keeps its row where that still exists.
    const int count = EntryCount(Journal);
    const bool relayout = SG->FixedRows() == 1;
    const int keepRow = relayout ? SG->Row() : count;

    QStringList header{QStringLiteral("Дата создания")};
    header << FieldLabels;
    SG->SetRowCount(std::max(count + 1, 2));
    SG->SetColCount(int(header.size()));
    SG->SetFixedCols(0);
    SG->SetFixedRows(1);
    SG->SetDefaultRowHeight(m_units(18));
    SG->SetOptions(JournalOptions);
    SG->SetColOrder(JournalColOrder);

    SG->clearContents();
    for (int c = 0; c < SG->ColCount(); ++c)
        SG->SetCells(c, 0, header.at(c));
    QString stale;
    for (int slot = 0; slot < count; ++slot) {
        for (int c = 0; c < JournalEntryStrings; ++c)
            SG->SetCells(c, slot + 1, Journal[size_t(slot)].s[size_t(c)]);
        QString note;
        MarkEntryProblems(slot, &note);
        if (!note.isEmpty())
            stale = note;
    }
    // Once, over the BIK's column, not by every entry.
    SG->SetCellProblem(fields::Bik + 1, 0, stale);
    FitColumns(SG);

    const int row = std::clamp(keepRow < 1 ? 1 : keepRow, 1, SG->RowCount() - 1);
    SG->SetCurrent(0, row);
}

bool TForm1::bsaveClick()
{
    const std::array<QString, fields::Count> values = EntryValues();
    // A second Ctrl+S, or a payment taken back and saved unchanged.
    if (const int count = EntryCount(Journal); !m_session.readOnly() && count > 0) {
        const JournalEntry &last = Journal[size_t(count - 1)];
        const bool same = std::equal(values.begin(), values.end(), last.s.begin() + 1);
        if (same
            && !dialogs().Ask(
                JoinLines({QStringLiteral("Этот платёж уже сохранён: %1.").arg(EntryName(count - 1)),
                           QStringLiteral("Сохранить его ещё раз?")}),
                AskKind::Confirmation)) {
            TakeAsSaved();
            return true;
        }
    }
    const SavedPayment saved = m_session.save(values, [this] { return AskOtherFile(); });
    if (!saved.kept())
        return false;
    TakeAsSaved();
    if (saved.slot && ViewMode == ViewAdd)
        showSaveNote(*saved.slot);
    return true;
}

void TForm1::showSaveNote(int slot)
{
    saveNote->setText(QStringLiteral("Сохранено: запись %1 из %2").arg(slot + 1).arg(JournalCapacity));
    saveNote->adjustSize();
    // At the menu bar's right end, as high as the bar.
    saveNote->setGeometry(MainMenu1->width() - saveNote->width() - 2, 1, saveNote->width(),
                          MainMenu1->height() - 2);
    saveNote->raise();
    saveNote->show();
    m_noteTimer->start();
}

QList<int> TForm1::selectedSlots() const
{
    // What the user sees selected, never the highlight alone: a row
    // unselected with Ctrl keeps the highlight and is not to go.
    const int count = EntryCount(Journal);
    QList<int> slots;
    for (const QModelIndex &i : SG->selectionModel()->selectedRows())
        if (i.row() < count)
            slots << i.row();
    std::sort(slots.begin(), slots.end());
    return slots;
}

void TForm1::bdeleteClick()
{
    if (m_session.readOnly()) {
        dialogs().Message(m_session.readOnlyReason());
        return;
    }
    const QList<int> slots = selectedSlots();
    // The blank row of an empty journal holds no entry: nothing to say there.
    if (slots.isEmpty() && EntryCount(Journal) > 0)
        dialogs().Message(QStringLiteral("Не выбрано ни одной записи."));
    if (slots.isEmpty() || !dialogs().Ask(DeleteQuestion(slots), AskKind::Confirmation))
        return;
    // The highlight stays where the first of them was.
    SG->SetCurrent(0, slots.first() + 1);
    m_session.remove(slots);
}

void TForm1::SGDblClick()
{
    if (ViewMode == ViewJournal) {
        const int r = SG->Row();
        // The writable window asked on the way here; a read-only one, which
        // lets its payment wait, asks before an entry takes its place.
        if (m_session.readOnly() && r >= 1 && r - 1 < EntryCount(Journal) && !KeepTypedPayment())
            return;
        bjClick();
        // The blank row of an empty journal gives the typed payment back.
        if (r >= 1 && r - 1 < EntryCount(Journal)) {
            const JournalEntry &e = Journal[size_t(r - 1)];
            // The payment's own date comes back with it.
            for (int k = 0; k < fields::Count; ++k)
                SG->SetCells(1, k, e.s[size_t(k + 1)]);
            TakeAsSaved();
        }
    }
    if (bpreview->isChecked()) {
        PreviewRedraw();
        TellMalformedAmount();
    }
}

void TForm1::bselectClick() { SGDblClick(); }

void TForm1::OpenFindBar()
{
    if (ViewMode != ViewJournal)
        return;
    findBar->show();
    placeGrid();
    findBar->edit->setFocus(Qt::ShortcutFocusReason);
    findBar->edit->selectAll();
}

void TForm1::CloseFindBar()
{
    if (findBar->isHidden())
        return;
    findBar->hide();
    findBar->SetFound(true);
    placeGrid();
    SG->setFocus(Qt::ShortcutFocusReason);
}

void TForm1::FindInJournal(int step, bool fromHighlighted)
{
    if (ViewMode != ViewJournal)
        return;
    const int highlighted = std::max(0, SG->Row() - 1);
    const auto match =
        FindEntry(Journal, findBar->Text(), fromHighlighted ? highlighted : highlighted + step, step);
    findBar->SetFound(match || findBar->Text().isEmpty());
    // Onto the string that holds the text, so that it scrolls into view.
    if (match)
        SG->SetCurrent(match->string, match->slot + 1);
}
