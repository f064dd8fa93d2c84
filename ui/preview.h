#pragma once
// The preview window: the filled form drawn at screen scale on an
// off-screen picture that the window shows unscaled.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/payment.h"

// Pixels per millimetre of the preview picture; 0 until the first fit.
extern double PreviewScale;

// Where the toggle puts the window on a desktop of the given width.
struct PreviewPlacement {
    int outerWidth;
    int clientHeight;
    int left;
    int top;
};
PreviewPlacement PlacePreview(int desktopWidth);

// The window's caption: its name, then what the picture cannot show, if anything.
QString PreviewCaption(const QStringList &notes);

class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent);
    QImage picture;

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
    void place(const PreviewPlacement &p);

    bool m_fitDue = false;
    // Where the toggle put the window, until the window manager has framed it.
    std::optional<PreviewPlacement> m_framePending;
};

extern TForm3 *Form3;

// The width of the whole virtual desktop.
int DesktopWidth();
