// Everything that redraws the preview, and the size box's input rule.

#include <QComboBox>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QToolButton>

#include "core/amount.h"
#include "core/characters.h"
#include "core/fields.h"
#include "ui/dialogs.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

void TForm1::AttachPreview(TForm3 *preview)
{
    m_preview.reset(preview);
    preview->Input = [this] { return CurrentInput(); };
    connect(preview, &TForm3::QrCodeLeftOut, this, [this](bool leftOut) { ShowQrCodeLeftOut(leftOut); });
    // Its own close box: the button says the preview is off.
    connect(preview, &TForm3::ClosedByUser, this, [this] {
        bpreview->setChecked(false);
        giveBackRoom();
    });
}

bool TForm1::PreviewShown() const { return m_preview && m_preview->isVisible(); }

void TForm1::HidePreview()
{
    if (m_preview)
        m_preview->hide();
}

void TForm1::ShowPreviewAgain()
{
    if (!m_preview)
        return;
    showPreviewBeside();
    activateWindow();
}

void TForm1::PreviewRedraw()
{
    if (m_preview)
        m_preview->Redraw();
}

void TForm1::SGKeyUp(QKeyEvent *)
{
    if (PreviewShown())
        PreviewRedraw();
}

void TForm1::cbChange()
{
    // The size decides which values print legibly.
    MarkProblems();
    if (!cb->currentText().isEmpty() && PreviewShown())
        PreviewRedraw();
}

void TForm1::cbKeyUp(QKeyEvent *)
{
    if (!cb->currentText().isEmpty() && PreviewShown())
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
    MarkProblems();
    if (PreviewShown())
        PreviewRedraw();
}

void TForm1::cboxClick()
{
    if (PreviewShown())
        PreviewRedraw();
}

void TForm1::N8Click()
{
    // The values the code would carry cut are problems only with the code on.
    MarkProblems();
    if (PreviewShown())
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
    if (!m_preview)
        return;
    if (bpreview->isChecked()) {
        // Asking for the preview ends an edit in progress.
        SG->EndEdit();
        showPreviewBeside();
        // The keys stay with the grid.
        activateWindow();
        TellMalformedAmount();
    } else {
        m_preview->hide();
        giveBackRoom();
    }
}

// A window manager may shift this window by a border's width once it has
// framed it, after the preview was put beside it; and the user may drag it
// over the preview. Either way the preview goes beside it again.
void TForm1::moveEvent(QMoveEvent *e)
{
    QMainWindow::moveEvent(e);
    keepPreviewBeside();
}

void TForm1::keepPreviewBeside()
{
    if (!m_preview || !m_preview->isVisible() || m_placingPreview)
        return;
    const QRect outer = OuterFrame(this);
    if (outer.isEmpty() || !outer.intersects(OuterFrame(m_preview.get())))
        return;
    // Only the preview moves: this window stays where it is and as large.
    const SharedScreen s = ShareScreen(FreeArea(this), outer, m_preview->FrameMargins(),
                                       PlacePreview(DesktopWidth()).outerWidth, leastOuterHeight());
    if (s.main == outer)
        m_preview->ShowIn(s.preview);
}

void TForm1::showPreviewBeside()
{
    const QScopedValueRollback placing(m_placingPreview, true);
    // Never over this window's values and buttons: on a screen with no room
    // beside, below or above it, this window moves, or gets lower and
    // scrolls its rows.
    const QRect outer = OuterFrame(this);
    const SharedScreen s = ShareScreen(FreeArea(this), outer, m_preview->FrameMargins(),
                                       PlacePreview(DesktopWidth()).outerWidth, leastOuterHeight());
    if (s.main.height() < outer.height()) {
        m_roomForPreview = s.main.height();
        fitClientHeight();
    }
    if (s.main.topLeft() != outer.topLeft())
        move(ClientIn(this, s.main).topLeft() - (geometry().topLeft() - pos()));
    m_preview->ShowIn(s.preview);
    if (WindowFrame(this).isNull())
        m_frameWait.start();
}

void TForm1::giveBackRoom()
{
    if (!m_roomForPreview)
        return;
    m_roomForPreview.reset();
    fitClientHeight();
}

void TForm1::TellMalformedAmount(bool again)
{
    // Told when the edit ends, not while keys still come for the cell.
    if (!again && SG->EditorOpen() && SG->Row() == fields::Amount)
        return;
    const QString amount = SG->Cells(1, fields::Amount);
    if (SplitAmount(amount).ok) {
        m_toldAmount.reset();
        return;
    }
    if (!again && m_toldAmount == amount)
        return;
    m_toldAmount = amount;
    dialogs().Message(AmountMessage);
}
