// The entry view of the grid and the payer-status selector.

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>

#include <algorithm>

#include "core/checks.h"
#include "core/fields.h"
#include "core/formats.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

namespace {

constexpr unsigned EntryOptions = StringGrid::FixedVertLine | StringGrid::FixedHorzLine | StringGrid::VertLine
                                  | StringGrid::HorzLine | StringGrid::Editing;
static_assert(EntryOptions == 1039);

// The code each selector item writes into the status row.
QString statusCode(int index)
{
    if (index < 0 || index >= int(fields::StatusItems.size()))
        return QString();
    return fields::Text(fields::StatusItems[size_t(index)].code);
}

} // namespace

void TForm1::TableToAdd()
{
    const int n = int(FieldLabels.size());
    SetClientHeight(n * 19 + p1->height() + 3);
    SG->SetRowCount(n);
    SG->SetColCount(2);
    SG->SetFixedCols(1);
    SG->SetFixedRows(0);
    SG->SetDefaultRowHeight(18);
    SG->SetColWidths(0, 230);
    SG->SetColWidths(1, SG->width() - SG->ColWidths(0));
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
    for (const DetailProblem &p : CheckPayment(values, DatePattern(), N8->isChecked()))
        if (p.row != fields::Status || begun)
            reasons[size_t(p.row)] = p.reason;
    for (int r = 0; r < fields::Count; ++r)
        SG->SetCellProblem(1, r, reasons[size_t(r)]);
    m_marking = false;
}

void TForm1::placeStatusSelector()
{
    const int rowHeight = SG->DefaultRowHeight();
    CBStatus->setGeometry(SG->x() + SG->ColWidths(0) + 3, SG->y() + fields::Status * (rowHeight + 1),
                          SG->ColWidths(1) - 3, CBStatus->sizeHint().height());
}

void TForm1::SGClick()
{
    if (ViewMode != ViewAdd) {
        CBStatus->hide();
        return;
    }
    if (SG->Row() == fields::Status && SG->Col() == 1) {
        CBStatus->show();
        CBStatus->raise();
        CBStatus->setFocus();
    } else {
        CBStatus->hide();
    }
}

void TForm1::SGKeyPress(QKeyEvent *) { Modified = true; }

void TForm1::CBStatusChange(int index)
{
    if (index >= 0)
        SG->SetCells(1, fields::Status, statusCode(index));
    CBStatus->hide();
    SG->setFocus();
    SG->SetCurrent(1, fields::Status);
    if (Form3 && Form3->isVisible())
        PreviewRedraw();
}

bool TForm1::CBStatusKeyPress(QKeyEvent *e)
{
    // Items are chosen from the list only: every typed character is dropped.
    return !e->text().isEmpty() && e->text().at(0).isPrint();
}
