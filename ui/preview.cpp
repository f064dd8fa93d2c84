#include "ui/preview.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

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

namespace {

// The preview's frame in a strip of the area, at the strip's edge `side`
// (the edge away from the main window), across at `x` where the strip runs
// across the screen.
QRect PreviewIn(const QRect &strip, Qt::Edge side, int x, const QMargins &frame, int widest)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    int width = std::min(widest, strip.width());
    int client = CeilPx(width / FormWidthMm * FormHeightMm);
    if (client > strip.height() - frameHeight) {
        // Lower than its width asks: as wide as the picture then is, and at
        // least as wide as the smallest one.
        client = std::max(0, strip.height() - frameHeight);
        const int pictureWidth = std::max(CeilPx(client * FormWidthMm / FormHeightMm), SmallestPictureWidth);
        width = std::min(width, pictureWidth + frameWidth);
    }
    QRect r(0, 0, width, client + frameHeight);
    switch (side) {
    case Qt::RightEdge:
        r.moveTopRight(strip.topRight());
        break;
    case Qt::LeftEdge:
        r.moveTopLeft(strip.topLeft());
        break;
    case Qt::BottomEdge:
        r.moveBottomLeft(QPoint(std::clamp(x, strip.left(), strip.right() + 1 - width), strip.bottom()));
        break;
    case Qt::TopEdge:
        r.moveTopLeft(QPoint(std::clamp(x, strip.left(), strip.right() + 1 - width), strip.top()));
        break;
    }
    return r;
}

// Beside the main window where there is room for the smallest picture,
// else below or above it; the larger of each pair.
std::optional<QRect> RoomAround(const QRect &area, const QRect &main, const QMargins &frame, int widest)
{
    const QRect right(QPoint(main.right() + 1, area.top()), area.bottomRight());
    const QRect left(area.topLeft(), QPoint(main.left() - 1, area.bottom()));
    const QRect below(QPoint(area.left(), main.bottom() + 1), area.bottomRight());
    const QRect above(area.topLeft(), QPoint(area.right(), main.top() - 1));
    const auto holds = [&](const QRect &outer) {
        return outer.width() - frame.left() - frame.right() >= SmallestPictureWidth
               && outer.height() - frame.top() - frame.bottom() >= SmallestPictureHeight;
    };
    const auto larger = [](const QRect &a, const QRect &b) {
        return qint64(b.width()) * b.height() > qint64(a.width()) * a.height() ? b : a;
    };
    const QRect beside = larger(PreviewIn(right, Qt::RightEdge, 0, frame, widest),
                                PreviewIn(left, Qt::LeftEdge, 0, frame, widest));
    if (holds(beside))
        return beside;
    const QRect stacked = larger(PreviewIn(below, Qt::BottomEdge, main.left(), frame, widest),
                                 PreviewIn(above, Qt::TopEdge, main.left(), frame, widest));
    if (holds(stacked))
        return stacked;
    return std::nullopt;
}

} // namespace

SharedScreen ShareScreen(const QRect &area, const QRect &main, const QMargins &frame, int widest, int mainLeast)
{
    // Where the main window is, then at the area's left edge, at its top, in its corner.
    QRect moved[] = {main, main, main, main};
    moved[1].moveLeft(area.left());
    moved[2].moveTop(area.top());
    moved[3].moveTopLeft(area.topLeft());
    for (const QRect &m : moved)
        if (const std::optional<QRect> preview = RoomAround(area, m, frame, widest))
            return {*preview, m};
    // No room anywhere: the main window lowered in the corner, the preview
    // below it, shrunk to what is left.
    QRect m = moved[3];
    const int wanted = SmallestPictureHeight + frame.top() + frame.bottom();
    m.setHeight(std::max(std::min(mainLeast, main.height()), std::min(main.height(), area.height() - wanted)));
    const QRect below(QPoint(area.left(), m.bottom() + 1), area.bottomRight());
    const int least = SmallestPictureWidth + frame.left() + frame.right();
    return {PreviewIn(below, Qt::BottomEdge, area.left(), frame, std::max(widest, least)), m};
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

QMargins WindowFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QRect OuterFrame(const QWidget *window) { return window->geometry().marginsAdded(WindowFrame(window)); }

QRect ClientIn(const QWidget *window, const QRect &outer) { return outer.marginsRemoved(WindowFrame(window)); }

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
    // Less room than the smallest picture: the picture scrolls.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    iblank = new PictureView(m_scroll);
    iblank->setObjectName(QStringLiteral("iblank"));
    m_scroll->setWidget(iblank);
}

void TForm3::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_scroll->setGeometry(rect());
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
    if (width() <= 0 || height() <= 0)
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
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    // Drawn at the screen's own pixels, not enlarged from the logical ones:
    // at 125 % or 150 % a line stays one pixel thick and every QR module as
    // wide as the next.
    const qreal ratio = iblank->devicePixelRatioF();
    const bool scrolls = w < SmallestPictureWidth || h < SmallestPictureHeight;
    const PictureFit fit = FitPicture(screenPixels(std::max(w, SmallestPictureWidth), ratio),
                                      screenPixels(std::max(h, SmallestPictureHeight), ratio));
    iblank->picture = QImage(fit.size, QImage::Format_RGB32);
    iblank->picture.setDevicePixelRatio(ratio);
    iblank->picture.fill(Qt::white);
    PreviewScale = fit.scale;
    // The whole client area, or the picture alone where it scrolls.
    iblank->resize(scrolls ? iblank->shownRect().size() : QSize(w, h));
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

QMargins TForm3::FrameMargins() const { return WindowFrame(this); }

void TForm3::place(const QRect &outer)
{
    // The place is the outer frame's, which the window's own size leaves out.
    const QRect client = ClientIn(this, outer);
    setGeometry(QRect(client.topLeft(), client.size().expandedTo(QSize(1, 1))));
}

void TForm3::ShowAt(int desktopWidth)
{
    // Made first: a window system that knows the frame of a window not yet shown tells it then.
    create();
    const PreviewPlacement p = PlacePreview(desktopWidth);
    const QMargins frame = FrameMargins();
    ShowIn(QRect(p.left, p.top, p.outerWidth, p.clientHeight + frame.top() + frame.bottom()));
}

void TForm3::ShowIn(const QRect &outer)
{
    create();
    place(outer);
    show();
    Redraw();
    if (!FrameMargins().isNull())
        return;
    // Shown for the first time, the window learns its frame only once the
    // window manager has put one round it: fitted into its place again then.
    m_framePending = outer;
    m_frameWait.start();
}
