#include "ui/preview.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include <cmath>

#include "core/amount.h"
#include "core/fields.h"
#include "core/page.h"
#include "render/page.h"
#include "render/proc.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"

namespace {

const QString Title = QStringLiteral("Предварительный просмотр");

} // namespace

double PreviewScale = 0;
TForm3 *Form3 = nullptr;

PreviewPlacement PlacePreview(int desktopWidth)
{
    PreviewPlacement p;
    p.outerWidth = CeilPx(desktopWidth / 2.0);
    const double s = p.outerWidth / FormWidthMm;
    p.clientHeight = CeilPx(s * FormHeightMm);
    p.top = 0;
    p.left = desktopWidth - p.outerWidth;
    return p;
}

int DesktopWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().width() : 0;
}

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers every pixel itself: no background fill under the
    // picture before each redraw.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRegion around = e->region() - QRegion(picture.rect());
    for (const QRect &r : around)
        p.fillRect(r, palette().window());
    p.drawImage(0, 0, picture);
}

TForm3::TForm3(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(Title);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    iblank = new PictureView(this);
    iblank->setObjectName(QStringLiteral("iblank"));
}

void TForm3::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    iblank->setGeometry(rect());
    FormResize();
}

void TForm3::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Gone with the main window at the end: nothing to tell it then.
    if (Form1)
        Form1->ShowQrCodeLeftOut(false);
}

void TForm3::FormResize()
{
    if (iblank->width() <= 0 || iblank->height() <= 0)
        return;
    m_fitDue = true;
    redraw();
}

void TForm3::Redraw()
{
    if (!iblank->picture.isNull())
        redraw();
}

void TForm3::redraw()
{
    // The amount's box runs an event loop, and a resize or a key may ask for
    // a redraw from inside it: never start one inside another, catch up after.
    if (m_redrawing) {
        m_redrawDue = true;
        return;
    }
    m_redrawing = true;
    do {
        m_redrawDue = false;
        if (m_fitDue)
            fit();
        draw();
    } while (m_redrawDue);
    m_redrawing = false;
}

void TForm3::fit()
{
    m_fitDue = false;
    const int w = iblank->width();
    const int h = iblank->height();
    if (w <= 0 || h <= 0)
        return;
    const PictureFit fit = FitPicture(w, h);
    iblank->picture = QImage(fit.size, QImage::Format_RGB32);
    iblank->picture.fill(Qt::white);
    PreviewScale = fit.scale;
    // The old picture may have been larger: show the background around the new one.
    iblank->update();
}

void TForm3::draw()
{
    const PaymentInput input = Form1->CurrentInput();
    const bool ok = DrawFormPicture(iblank->picture, input, PreviewScale);
    iblank->update(iblank->picture.rect());
    const bool qrLeftOut = QrCodeLacksPixels(input, PreviewScale);
    setWindowTitle(qrLeftOut ? Title + QStringLiteral(" — QR-код не помещается: увеличьте окно") : Title);
    Form1->ShowQrCodeLeftOut(qrLeftOut);
    if (ok) {
        m_reportedAmount.reset();
        return;
    }
    // Once per amount text: a box at every key released would come back
    // after each key that closes it. Only now, with the painter done.
    const QString &amount = input.values[fields::Amount];
    if (m_reportedAmount == amount)
        return;
    m_reportedAmount = amount;
    dialogs().Message(AmountMessage);
}

void TForm3::ShowAt(int desktopWidth)
{
    const PreviewPlacement p = PlacePreview(desktopWidth);
    // The frame's width is known only once the window manager has framed it.
    const int frameExtra = isVisible() ? frameGeometry().width() - width() : 0;
    resize(std::max(1, p.outerWidth - frameExtra), p.clientHeight);
    move(p.left, p.top);
    show();
    Redraw();
    if (Form1)
        Form1->activateWindow();
}
