// The entry view of the grid and the payer-status selector.

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

#include "core/checks.h"
#include "core/fields.h"
#include "core/formats.h"
#include "core/recipientrules.h"
#include "render/proc.h"
#include "ui/dialogs.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/stringgrid.h"

namespace {

// Tab goes down the values before it leaves the grid.
constexpr unsigned EntryOptions = StringGrid::FixedVertLine | StringGrid::FixedHorzLine | StringGrid::VertLine
                                  | StringGrid::HorzLine | StringGrid::Editing | StringGrid::Tabs;

// The code each selector item writes into the status row.
QString statusCode(int index)
{
    if (index < 0 || index >= int(fields::StatusItems.size()))
        return QString();
    return fields::Text(fields::StatusItems[size_t(index)].code);
}

// The item that writes this code; none for a code not on the list.
int statusIndex(const QString &code)
{
    if (code.isEmpty())
        return -1;
    for (size_t i = 0; i < fields::StatusItems.size(); ++i)
        if (fields::Text(fields::StatusItems[i].code) == code)
            return int(i);
    return -1;
}

} // namespace

void TForm1::TableToAdd()
{
    const int n = int(FieldLabels.size());
    // Each row with the grid line below it: all rows shown without a scroll bar.
    SetClientHeight(n * (m_units(18) + 1) + p1->height() + 3);
    SG->SetRowCount(n);
    SG->SetColCount(2);
    SG->SetFixedCols(1);
    SG->SetFixedRows(0);
    SG->SetDefaultRowHeight(m_units(18));
    SG->SetColWidths(0, m_units(230));
    int valueWidth = SG->width() - SG->ColWidths(0);
    // On a screen lower than the window the rows scroll: room for their scroll bar.
    if (n * (SG->DefaultRowHeight() + 1) > SG->height())
        valueWidth -= SG->verticalScrollBar()->sizeHint().width();
    SG->SetColWidths(1, valueWidth);
    for (int c = 0; c < SG->ColCount(); ++c)
        for (int r = 0; r < SG->RowCount(); ++r)
            SG->SetCells(c, r, QString());
    for (int r = 0; r < n; ++r)
        SG->SetCells(0, r, FieldLabels.at(r));
    SG->SetOptions(EntryOptions);
    MarkProblems();
}

void TForm1::MarkProblems()
{
    // The journal view shows the entries as they are.
    if (ViewMode != ViewAdd || m_marking)
        return;
    m_marking = true;
    const std::array<QString, fields::Count> values = CurrentInput().values;
    // A form still empty is no mistake: the status is wanted once anything
    // but the date, which the window fills in itself, is filled.
    const bool begun = std::any_of(values.begin(), values.end(), [&](const QString &v) {
        const auto row = &v - values.data();
        return row != fields::Status && row != fields::Date && !v.isEmpty();
    });
    std::array<QString, fields::Count> reasons;
    QString stale;
    for (const DetailProblem &p : PaymentProblems(values, N8->isChecked(), &stale))
        if (p.row != fields::Status || begun)
            reasons[size_t(p.row)] = p.reason;
    // A value the form cannot print legibly is told where no mistake is.
    for (const IllegibleValue &v : IllegibleValues(CurrentInput()))
        if (reasons[size_t(v.row)].isEmpty())
            reasons[size_t(v.row)] = IllegibleReason(v);
    // Said once, by the BIK it concerns.
    if (!stale.isEmpty())
        reasons[fields::Bik] += (reasons[fields::Bik].isEmpty() ? QString() : QStringLiteral("\n")) + stale;
    for (int r = 0; r < fields::Count; ++r)
        SG->SetCellProblem(1, r, reasons[size_t(r)]);
    m_marking = false;
}

void TForm1::N10Click()
{
    if (ViewMode != ViewAdd)
        return;
    // The recipient's rows only: the payer, the amount and the date stay, and
    // so does an OKTMO the payer knows ("0" stands only for none).
    std::array<QString, fields::Count> enp = EnpDetails(QDate::currentDate());
    if (!SG->Cells(1, fields::Okato).isEmpty())
        enp[fields::Okato].clear();
    QStringList replaced;
    for (int r = 0; r < fields::Count; ++r)
        if (!enp[size_t(r)].isEmpty() && !SG->Cells(1, r).isEmpty() && SG->Cells(1, r) != enp[size_t(r)])
            replaced << FieldLabels.at(r);
    if (!replaced.isEmpty()
        && !dialogs().Ask(QStringLiteral("Заменить реквизитами ЕНП то, что уже введено в строках: %1?")
                              .arg(replaced.join(QStringLiteral(", "))),
                          AskKind::Confirmation))
        return;
    for (int r = 0; r < fields::Count; ++r)
        if (!enp[size_t(r)].isEmpty() && SG->Cells(1, r) != enp[size_t(r)]) {
            SG->SetCells(1, r, enp[size_t(r)]);
        }
    if (PreviewShown())
        PreviewRedraw();
}

void TForm1::placeStatusSelector()
{
    const int rowHeight = SG->DefaultRowHeight();
    // Rows scrolled away (a screen lower than the window) move the cell up.
    const int scrolled = SG->rowViewportPosition(0);
    CBStatus->setGeometry(SG->x() + SG->ColWidths(0) + 3,
                          SG->y() + fields::Status * (rowHeight + 1) + scrolled, SG->ColWidths(1) - 3,
                          CBStatus->sizeHint().height());
}

void TForm1::SGClick(bool byMouse)
{
    // The keys only pass the status row: its list opens on F4, Alt+Down or
    // Space, so that the arrows never change the status.
    if (ViewMode == ViewAdd && byMouse && SG->Row() == fields::Status && SG->Col() == 1) {
        CBStatus->setCurrentIndex(statusIndex(SG->Cells(1, fields::Status)));
        m_statusTyped.clear();
        placeStatusSelector();
        CBStatus->show();
        CBStatus->raise();
        CBStatus->setFocus();
    } else {
        CBStatus->hide();
    }
}

void TForm1::OpenStatusList()
{
    // The list opens at the status the cell holds: Enter keeps it.
    CBStatus->setCurrentIndex(statusIndex(SG->Cells(1, fields::Status)));
    m_statusTyped.clear();
    placeStatusSelector();
    CBStatus->show();
    CBStatus->raise();
    CBStatus->setFocus();
    CBStatus->showPopup();
}

void TForm1::CBStatusChange(int index)
{
    if (index >= 0)
        SG->SetCells(1, fields::Status, statusCode(index));
    CBStatus->hide();
    SG->setFocus();
    SG->SetCurrent(1, fields::Status);
    if (PreviewShown())
        PreviewRedraw();
}

bool TForm1::CBStatusKeyPress(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (e->modifiers() & Qt::AltModifier)
            return false; // Alt+Down opens the list
        {
            // The grid's keys, as if the selector were not there: they move
            // between rows and change no status; Tab goes on to the next row.
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat());
            CBStatus->hide();
            SG->setFocus(Qt::OtherFocusReason);
            QCoreApplication::sendEvent(SG, &copy);
        }
        return true;
    case Qt::Key_Escape:
        CBStatus->hide();
        SG->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        break;
    }
    const QString text = e->text();
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 0x80) {
        typeStatusDigit(text.at(0));
        return true;
    }
    // Nothing else can be typed into the selector.
    return !text.isEmpty() && text.at(0).isPrint();
}

void TForm1::typeStatusDigit(QChar digit)
{
    const auto begins = [](const QString &typed) {
        return std::any_of(
            fields::StatusItems.begin(), fields::StatusItems.end(),
            [&](const fields::StatusItem &item) { return fields::Text(item.code).startsWith(typed); });
    };
    // "13" picks "13", "2" alone "02"; a digit that leads nowhere starts anew.
    for (const QString &typed : {m_statusTyped + digit, QString(digit)}) {
        int item = statusIndex(typed);
        if (item < 0 && typed.size() == 1 && !begins(typed))
            item = statusIndex(u'0' + typed);
        if (item >= 0) {
            m_statusTyped.clear();
            CBStatus->setCurrentIndex(item);
            CBStatusChange(item);
            return;
        }
        if (begins(typed)) {
            m_statusTyped = typed;
            return;
        }
    }
    m_statusTyped.clear();
}
