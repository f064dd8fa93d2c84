// The journal's file at start and close, and the journal view with its commands.

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QToolButton>

#include "core/fields.h"
#include "core/formats.h"
#include "core/journal.h"
#include "core/journalfile.h"
#include "ui/dialogs.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

namespace {

constexpr unsigned JournalOptions = StringGrid::FixedVertLine | StringGrid::FixedHorzLine
                                    | StringGrid::VertLine | StringGrid::HorzLine | StringGrid::RowSelect;

} // namespace

void TForm1::LtoF()
{
    const JournalLoadResult r = m_journalFile.load(Journal);
    if (r.failed) {
        dialogs().Error(r.errorString);
        return;
    }
    const QString warning = JournalLoadWarning(r, m_journalFile.path());
    if (!warning.isEmpty())
        dialogs().Message(warning);
}

bool TForm1::StoF()
{
    const JournalSaveResult r = m_journalFile.save(Journal);
    if (!r.ok) {
        dialogs().Error(r.errorString);
        return false;
    }
    if (!r.backupMessage.isEmpty())
        dialogs().Message(r.backupMessage);
    return true;
}

bool TForm1::FormClose() { return StoF(); }

void TForm1::bjClick()
{
    if (ViewMode == ViewAdd) {
        if (Modified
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
    } else {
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
}

void TForm1::bdeleteClick()
{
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
    if (bpreview->isChecked())
        PreviewRedraw();
}

void TForm1::bselectClick() { SGDblClick(); }
