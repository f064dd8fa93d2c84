#pragma once
// The preview window: the filled form drawn at screen scale on an
// off-screen picture that the window shows unscaled.

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/payment.h"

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

// The narrowest strip beside the main window the preview goes into.
constexpr int NarrowestBeside = 320;
// Beside the main window's frame `beside`, in the wider strip that it leaves
// of the screen's free `area`, at the strip's outer edge: as wide as designed
// at most, else the strip's width, the client height from the outer width as
// designed but within the area with a frame of the given margins. Nothing
// where either strip is narrower than NarrowestBeside.
std::optional<PreviewPlacement> PlaceBeside(int desktopWidth, const QRect &area, const QRect &beside,
                                            const QMargins &frame);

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
    // Beside the main window's frame in the screen's free area; where there
    // is no room, as ShowAt.
    void ShowBeside(int desktopWidth, const QRect &area, const QRect &beside);

Q_SIGNALS:
    // After each draw, and false once hidden: the picture has too few pixels
    // a module for the QR code.
    void QrCodeLeftOut(bool leftOut);
    // Its own close box: the preview is off.
    void ClosedByUser();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void redraw();
    void fit();
    void draw();
    struct Where {
        int desktopWidth = 0;
        QRect area; // empty: as designed
        QRect beside;
    };
    void place(const Where &where);

    bool m_fitDue = false;
    // Where the toggle put the window, until the window manager has framed it.
    std::optional<Where> m_framePending;
};

extern TForm3 *Form3;

// The width of the whole virtual desktop.
int DesktopWidth();
// The free area (no task bar) of the screen a window is on.
QRect FreeArea(const QWidget *window);
