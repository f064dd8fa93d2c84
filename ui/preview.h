#pragma once
// The preview window: the filled form drawn at screen scale on an
// off-screen picture that the window shows unscaled.

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/payment.h"
#include "ui/framewait.h"

// Pixels per millimetre of the preview picture, the screen's own (device)
// pixels; 0 until the first fit.
extern double PreviewScale;

// Where the toggle puts the window on a desktop of the given width, as
// designed: the right half, from the top.
struct PreviewPlacement {
    int outerWidth;
    int clientHeight;
    int left;
    int top;
};
PreviewPlacement PlacePreview(int desktopWidth);

// The smallest picture still worth reading, in the window's (logical)
// pixels: a client area with less room scrolls it.
constexpr int SmallestPictureWidth = 300;
constexpr int SmallestPictureHeight = 240;

// Where the preview and the main window go on one screen's free area so
// that neither covers the other. Outer frames both.
struct SharedScreen {
    QRect preview;
    QRect main;
};
// The preview goes beside the main window where a strip there holds the
// smallest picture, else below or above it; it is at most `widest` wide and
// as high as its width asks, within the strip. With no such strip the main
// window moves to the area's left or top edge, and failing that to its
// top-left corner, lowered (not below `mainLeast`) to leave the preview the
// room for the smallest picture under it, or what there is. `frame`: the
// preview's frame round its client area.
SharedScreen ShareScreen(const QRect &area, const QRect &main, const QMargins &frame, int widest,
                         int mainLeast);

// The window's caption: its name, then what the picture cannot show, if anything.
QString PreviewCaption(const QStringList &notes);

class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent);
    // In the screen's pixels, with the screen's device pixel ratio.
    QImage picture;
    // Where the picture shows, in the widget's (logical) pixels.
    QRect shownRect() const;

protected:
    void paintEvent(QPaintEvent *e) override;
};

// Knows nothing of the main window: it draws what Input gives and says
// through its signals what the window may want to show.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    PictureView *iblank = nullptr;
    // What the form is drawn from, read at every draw.
    std::function<PaymentInput()> Input;

    // Fits the picture to the client area and draws it.
    void FormResize();
    // Draws the form again on the picture as it is.
    void Redraw();
    // The toggle's "down" path for a desktop of the given width.
    void ShowAt(int desktopWidth);
    // Shown with its outer frame at `outer`; once the window manager has
    // framed it, fitted into that place again.
    void ShowIn(const QRect &outer);
    // The frame round the client area; nothing until the window is framed.
    QMargins FrameMargins() const;

Q_SIGNALS:
    // After each draw, and false once hidden: the picture has too few pixels
    // a module for the QR code.
    void QrCodeLeftOut(bool leftOut);
    // Its own close box: the preview is off.
    void ClosedByUser();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void redraw();
    void fit();
    void draw();
    void place(const QRect &outer);

    QScrollArea *m_scroll = nullptr;
    bool m_fitDue = false;
    // Where the window was put, until the window manager has framed it.
    QRect m_framePending;
    FrameWait m_frameWait{this, [this] { place(m_framePending); }};
};

extern TForm3 *Form3;

// The frame the window manager has put round a window, asked of the window
// system now; nothing before it has framed it.
QMargins WindowFrame(const QWidget *window);
// A window's outer frame, and its client area put so that the frame is at `outer`.
QRect OuterFrame(const QWidget *window);
QRect ClientIn(const QWidget *window, const QRect &outer);

// The width of the whole virtual desktop.
int DesktopWidth();
// The free area (no task bar) of the screen a window is on.
QRect FreeArea(const QWidget *window);
