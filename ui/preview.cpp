#include "ui/preview.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "core/fields.h"
#include "core/page.h"
#include "render/page.h"
#include "render/proc.h"

double PreviewScale = 0;
TForm3 *Form3 = nullptr;

namespace {

// The screen's whole pixels in a length of logical ones; never more than they cover.
int screenPixels(int logical, qreal ratio) { return int(std::floor(logical * ratio + 1e-9)); }

} // namespace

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

std::optional<PreviewPlacement> PlaceBeside(int desktopWidth, const QRect &area, const QRect &beside,
                                            const QMargins &frame)
{
    const int right = area.right() - beside.right();
    const int left = beside.left() - area.left();
    const int strip = std::max(right, left);
    if (strip < NarrowestBeside)
        return std::nullopt;
    PreviewPlacement p;
    p.outerWidth = std::min(PlacePreview(desktopWidth).outerWidth, strip);
    const double s = p.outerWidth / FormWidthMm;
    p.clientHeight = std::min(CeilPx(s * FormHeightMm), area.height() - frame.top() - frame.bottom());
    p.left = right >= left ? area.right() + 1 - p.outerWidth : area.left();
    p.top = area.top();
    return p;
}

QString PreviewCaption(const QStringList &notes)
{
    const QString name = QStringLiteral("Предварительный просмотр");
    return notes.isEmpty() ? name : name + QStringLiteral(" — ") + notes.join(QStringLiteral("; "));
}

int DesktopWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().width() : 0;
}

QRect FreeArea(const QWidget *window)
{
    const QScreen *screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers every pixel itself: no background fill under the
    // picture before each redraw.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect PictureView::shownRect() const
{
    return QRectF(QPointF(0, 0), picture.deviceIndependentSize()).toAlignedRect();
}

void PictureView::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRegion around = e->region() - QRegion(shownRect());
    for (const QRect &r : around)
        p.fillRect(r, palette().window());
    // The picture carries the screen's ratio: one of its pixels to each of the screen's.
    p.drawImage(0, 0, picture);
}

TForm3::TForm3(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(PreviewCaption({}));
    // The close box only: no minimise or maximise.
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
    Q_EMIT QrCodeLeftOut(false);
}

void TForm3::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    Q_EMIT ClosedByUser();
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
    // Moved to a screen of another scale.
    if (!iblank->picture.isNull() && iblank->picture.devicePixelRatio() != iblank->devicePixelRatioF())
        m_fitDue = true;
    if (m_fitDue)
        fit();
    draw();
}

void TForm3::fit()
{
    m_fitDue = false;
    const int w = iblank->width();
    const int h = iblank->height();
    if (w <= 0 || h <= 0)
        return;
    // Drawn at the screen's own pixels, not enlarged from the logical ones:
    // at 125 % or 150 % a line stays one pixel thick and every QR module as
    // wide as the next.
    const qreal ratio = iblank->devicePixelRatioF();
    const PictureFit fit = FitPicture(screenPixels(w, ratio), screenPixels(h, ratio));
    iblank->picture = QImage(fit.size, QImage::Format_RGB32);
    iblank->picture.setDevicePixelRatio(ratio);
    iblank->picture.fill(Qt::white);
    PreviewScale = fit.scale;
    // The old picture may have been larger: show the background around the new one.
    iblank->update();
}

void TForm3::draw()
{
    if (!Input)
        return;
    const PaymentInput input = Input();
    // No box here: the preview follows every key, and a box would take the
    // next ones. The main window tells a malformed amount once its edit ends.
    QStringList notes;
    if (!DrawFormPicture(iblank->picture, input, PreviewScale))
        notes << QStringLiteral("неверный формат суммы");
    iblank->update(iblank->shownRect());
    const bool qrLeftOut = QrCodeLacksPixels(input, PreviewScale);
    if (qrLeftOut)
        notes << QStringLiteral("QR-код не помещается: увеличьте окно");
    Q_EMIT QrCodeLeftOut(qrLeftOut);
    QStringList illegible;
    for (const IllegibleValue &v : IllegibleValues(input))
        illegible << fields::Text(fields::Labels[size_t(v.row)]);
    if (!illegible.isEmpty())
        notes << QStringLiteral("не поместится разборчиво: ") + illegible.join(QStringLiteral(", "));
    setWindowTitle(PreviewCaption(notes));
}

void TForm3::place(const Where &where)
{
    // The placement is for the outer frame, which the window's own size leaves out.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    std::optional<PreviewPlacement> p;
    if (!where.area.isEmpty())
        p = PlaceBeside(where.desktopWidth, where.area, where.beside, frame);
    if (!p)
        p = PlacePreview(where.desktopWidth);
    resize(std::max(1, p->outerWidth - frame.left() - frame.right()), p->clientHeight);
    move(p->left, p->top);
}

void TForm3::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    // Shown for the first time, the window learns its frame only once the
    // window manager has put one round it: place it again then.
    if (m_framePending && frameGeometry().size() != size()) {
        const Where where = *m_framePending;
        m_framePending.reset();
        place(where);
    }
}

void TForm3::ShowAt(int desktopWidth) { ShowBeside(desktopWidth, QRect(), QRect()); }

void TForm3::ShowBeside(int desktopWidth, const QRect &area, const QRect &beside)
{
    const Where where{desktopWidth, area, beside};
    place(where);
    if (frameGeometry().size() == size())
        m_framePending = where;
    show();
    Redraw();
}
