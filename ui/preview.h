#pragma once
// The preview window: the filled form drawn at screen scale on an
// off-screen picture that the window shows unscaled.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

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

class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent);
    QImage picture;

protected:
    void paintEvent(QPaintEvent *e) override;
};

class TForm3 : public QWidget {
public:
    explicit TForm3(QWidget *parent = nullptr);

    PictureView *iblank = nullptr;

    // Fits the picture to the client area and draws it.
    void FormResize();
    // Draws the form again on the picture as it is.
    void Redraw();
    // The toggle's "down" path for a desktop of the given width.
    void ShowAt(int desktopWidth);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void redraw();
    void fit();
    void draw();

    // Set while a redraw runs; a redraw asked for meanwhile (from the amount
    // box's event loop) is done when the running one ends.
    bool m_redrawing = false;
    bool m_redrawDue = false;
    bool m_fitDue = false;
    // The malformed amount text last reported: each is reported once.
    std::optional<QString> m_reportedAmount;
};

extern TForm3 *Form3;

// The width of the whole virtual desktop.
int DesktopWidth();
