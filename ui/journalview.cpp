// The journal's file at start, at every change and at close, and the journal
// view with its commands.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "core/atomicsave.h"
#include "core/fields.h"
#include "core/formats.h"
#include "core/journal.h"
#include "core/journalfile.h"
#include "core/journalfind.h"
#include "ui/dialogs.h"
#include "ui/findbar.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

namespace {

constexpr unsigned JournalOptions = StringGrid::FixedVertLine | StringGrid::FixedHorzLine
                                    | StringGrid::VertLine | StringGrid::HorzLine | StringGrid::RowSelect;

// The journal was not written to the file, or not confirmed on the disk, and why.
QString NotWritten(const QString &path, const QString &reason, bool unconfirmed = false)
{
    const QString what = unconfirmed ? QStringLiteral("Журнал записан, но система не подтвердила запись на "
                                                      "диск (файл %1):")
                                     : QStringLiteral("Журнал не записан в файл %1:");
    return JoinLines({what.arg(QuotedFileName(path)), reason});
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

void TForm1::LtoF()
{
    if (!m_journalFile.lock())
        dialogs().Message(m_journalFile.readOnlyReason());
    const JournalLoadResult r = m_journalFile.load(Journal);
    if (!m_journalFile.startNotice().isEmpty())
        dialogs().Message(m_journalFile.startNotice());
    if (r.failed) {
        dialogs().Error(r.errorString);
        return;
    }
    const QString warning = JournalLoadWarning(r, m_journalFile.path());
    if (!warning.isEmpty())
        dialogs().Message(warning);
}

JournalSaveResult TForm1::StoF()
{
    const JournalSaveResult r = m_journalFile.save(Journal);
    // A backup kept on the way is told even when the write after it failed.
    if (!r.backupMessage.isEmpty())
        dialogs().Message(r.backupMessage);
    return r;
}

void TForm1::WriteJournalNow()
{
    const JournalSaveResult r = StoF();
    if (r.ok)
        return;
    // The change stays in memory, shown in the journal view; the next change
    // or the close writes it again, and the close offers the ways out.
    dialogs().Error(
        JoinLines({NotWritten(m_journalFile.path(), r.errorString, r.unconfirmed), QString(),
                   QStringLiteral("Изменение осталось в журнале программы. Оно будет записано "
                                  "при следующем изменении журнала или при закрытии программы.")}));
}

bool TForm1::FormClose()
{
    // A read-only journal never changes, so it is never written here.
    if (!m_journalFile.unwritten(Journal))
        return true;
    JournalSaveResult r = StoF();
    QString failure = NotWritten(m_journalFile.path(), r.errorString, r.unconfirmed);
    while (!r.ok) {
        const QString text = JoinLines(
            {failure, QString(),
             QStringLiteral(
                 "Можно повторить запись, сохранить журнал в другой файл или выйти без сохранения.")});
        switch (dialogs().AskFailedClose(text)) {
        case FailedCloseChoice::Retry:
            r = StoF();
            failure = NotWritten(m_journalFile.path(), r.errorString, r.unconfirmed);
            break;
        case FailedCloseChoice::SaveElsewhere: {
            const QString other = dialogs().AskSaveFileName(QStringLiteral("Сохранить журнал в другой файл"),
                                                            QDir::home().filePath(JournalFileName));
            if (other.isEmpty())
                break;
            // The same bytes as the journal's own file, to be started on later.
            const SaveOutcome saved = SaveAtomically(other, SerializeJournal(Journal));
            if (saved.ok)
                return true;
            failure = NotWritten(other, saved.errorString, saved.unconfirmed);
            break;
        }
        case FailedCloseChoice::Quit:
            if (dialogs().Ask(QuitWithoutSavingText(m_journalFile.unwrittenEntries(Journal)),
                              AskKind::Confirmation))
                return true;
            break;
        case FailedCloseChoice::Stay:
            return false;
        }
    }
    return true;
}

void TForm1::bjClick()
{
    if (ViewMode == ViewAdd) {
        // A read-only copy could not save into this journal: it asks nothing.
        if (Modified && !m_journalFile.readOnly()
            && dialogs().Ask(JoinLines({QStringLiteral("Вы не сохранили введенные данные."),
                                        QStringLiteral("Сохранить?")}),
                             AskKind::Information))
            bsaveClick();
        bj->setText(QStringLiteral("Данные"));
        bsave->hide();
        bpreview->hide();
        if (Form3)
            Form3->hide();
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
        updateCommands();
        if (bpreview->isChecked() && Form3) {
            Form3->show();
            // Bring the picture in line with the emptied grid.
            PreviewRedraw();
            activateWindow();
        }
        Modified = false;
    }
}

void TForm1::TableToView()
{
    // Coming from the entry view the highlight starts on the first entry;
    // laid out again after a delete it keeps its row where that still exists.
    const bool relayout = SG->FixedRows() == 1;
    const int keepRow = relayout ? SG->Row() : 1;

    QStringList header{QStringLiteral("Дата создания")};
    header << FieldLabels;
    const int count = EntryCount(Journal);
    SG->SetRowCount(std::max(count + 1, 2));
    SG->SetColCount(int(header.size()));
    SG->SetFixedCols(0);
    SG->SetFixedRows(1);
    SG->SetDefaultRowHeight(18);
    for (int c = 0; c < SG->ColCount(); ++c)
        SG->SetColWidths(c, 100);
    SG->SetOptions(JournalOptions);

    SG->clearContents();
    for (int c = 0; c < SG->ColCount(); ++c)
        SG->SetCells(c, 0, header.at(c));
    for (int slot = 0; slot < count; ++slot)
        for (int c = 0; c < JournalEntryStrings; ++c)
            SG->SetCells(c, slot + 1, Journal[size_t(slot)].s[size_t(c)]);

    const int row = std::clamp(keepRow < 1 ? 1 : keepRow, 1, SG->RowCount() - 1);
    SG->SetCurrent(0, row);
}

void TForm1::bsaveClick()
{
    if (m_journalFile.readOnly()) {
        saveToOtherFile();
        return;
    }
    const auto slot = FirstFreeSlot(Journal);
    if (!slot) {
        dialogs().Message(JoinLines(
            {QStringLiteral("Журнал полностью заполнен."), QStringLiteral("Удалите ненужные данные.")}));
        return;
    }
    JournalEntry &e = Journal[size_t(*slot)];
    e.s[0] = TodayText();
    for (int r = 0; r < fields::Count; ++r)
        e.s[size_t(r + 1)] = SG->Cells(1, r);
    Modified = false;
    WriteJournalNow();
}

void TForm1::bdeleteClick()
{
    if (m_journalFile.readOnly()) {
        dialogs().Message(m_journalFile.readOnlyReason());
        return;
    }
    if (!dialogs().Ask(QStringLiteral("Удалить выделенную запись?"), AskKind::Confirmation))
        return;
    const int highlighted = SG->Row();
    const int count = EntryCount(Journal);
    MarkAllFree(Journal);
    int slot = 0;
    for (int r = 1; r < SG->RowCount(); ++r) {
        if (r == highlighted)
            continue;
        // The blank row of an empty journal holds no entry.
        if (r > count)
            break;
        JournalEntry &e = Journal[size_t(slot++)];
        for (int c = 0; c < JournalEntryStrings; ++c)
            e.s[size_t(c)] = SG->Cells(c, r);
    }
    TableToView();
    WriteJournalNow();
}

void TForm1::SGDblClick()
{
    if (ViewMode == ViewJournal) {
        const int r = SG->Row();
        bjClick();
        if (r >= 1 && r - 1 < EntryCount(Journal)) {
            const JournalEntry &e = Journal[size_t(r - 1)];
            // The payment's own date comes back with it.
            for (int k = 0; k < fields::Count; ++k)
                SG->SetCells(1, k, e.s[size_t(k + 1)]);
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
