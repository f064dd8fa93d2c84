// Everything that redraws the preview, and the size box's input rule.

#include <QComboBox>
#include <QKeyEvent>
#include <QToolButton>

#include "core/amount.h"
#include "core/characters.h"
#include "core/fields.h"
#include "ui/dialogs.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

static bool previewVisible() { return Form3 && Form3->isVisible(); }

void TForm1::PreviewRedraw()
{
    if (Form3)
        Form3->Redraw();
}

void TForm1::SGKeyUp(QKeyEvent *)
{
    if (previewVisible())
        PreviewRedraw();
}

void TForm1::cbChange()
{
    if (!cb->currentText().isEmpty() && previewVisible())
        PreviewRedraw();
}

void TForm1::cbKeyUp(QKeyEvent *)
{
    if (!cb->currentText().isEmpty() && previewVisible())
        PreviewRedraw();
}

bool TForm1::cbKeyPress(QKeyEvent *e)
{
    if (!StringGrid::ProducesCharacter(e))
        return false;
    if (e->key() == Qt::Key_Backspace)
        return false;
    const QString t = e->text();
    const bool digit = t.size() == 1 && IsAsciiDigit(t.at(0));
    return !digit; // true drops the character
}

void TForm1::fcbChange()
{
    if (previewVisible())
        PreviewRedraw();
}

void TForm1::cboxClick()
{
    if (previewVisible())
        PreviewRedraw();
}

void TForm1::N8Click()
{
    // The values the code would carry cut are problems only with the code on.
    MarkProblems();
    if (previewVisible())
        PreviewRedraw();
}

void TForm1::ShowQrCodeLeftOut(bool leftOut)
{
    const QString tip = leftOut ? QStringLiteral("QR-код не помещается в окно предпросмотра: увеличьте "
                                                 "окно. На печати он будет.")
                                : QStringLiteral("QR-код для оплаты в приложении банка в левой колонке "
                                                 "обеих частей бланка");
    N8->setStatusTip(tip);
    N8->setToolTip(tip);
}

void TForm1::bpreviewClick()
{
    if (!Form3)
        return;
    if (bpreview->isChecked()) {
        // Asking for the preview ends an edit in progress.
        SG->EndEdit();
        Form3->ShowAt(DesktopWidth());
        TellMalformedAmount();
    } else {
        Form3->hide();
    }
}

void TForm1::TellMalformedAmount()
{
    // Told when the edit ends, not while keys still come for the cell.
    if (SG->EditorOpen() && SG->Row() == fields::Amount)
        return;
    const QString amount = SG->Cells(1, fields::Amount);
    if (SplitAmount(amount).ok) {
        m_toldAmount.reset();
        return;
    }
    if (m_toldAmount == amount)
        return;
    m_toldAmount = amount;
    dialogs().Message(AmountMessage);
}
