#include "render/page.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/page.h"
#include "render/proc.h"
#include "render/qpaintercanvas.h"

double ScaleForDpi(double dotsPerInch) { return dotsPerInch / 25.4; }

bool DrawPrintedPage(Canvas &canvas, const PaymentInput &input, int dpiX, int dpiY)
{
    SetPenFactor(dpiX);
    const double s = ScaleForDpi(dpiY);
    const int left = CeilPx(s * PrintOffsetMm);
    const int top = CeilPx(s * PrintOffsetMm);
    const bool ok = DrawPaymentForm(canvas, input, left, top, s);
    DrawMakerMark(canvas, left, top, s);
    return ok;
}

PictureFit FitPicture(int w, int h)
{
    // The form's 1.25 ratio: by height in a wide area, the width rounded to
    // the nearest pixel, halves to even; else by width.
    constexpr double ratio = FormWidthMm / FormHeightMm;
    const int width = double(w) / double(h) >= ratio ? int(std::nearbyint(ratio * h)) : w;
    // The frame's far corner is a ceiling: at the width's own scale its
    // bottom edge may fall a row below the area, and a product a hair over a
    // whole number puts its right edge past the width. Take the largest scale
    // that keeps the whole frame inside, and a picture just the frame's size.
    double s = std::min(PictureScale(width), h / FormHeightMm);
    while (s > 0 && (CeilPx(s * FormWidthMm) > width || CeilPx(s * FormHeightMm) > h))
        s = std::nextafter(s, 0.0);
    return {FormPictureSize(s), s};
}

int PreviewDpi(int pictureWidth) { return CeilPx(pictureWidth * 25.4 / FormWidthMm); }

double PictureScale(int pictureWidth) { return pictureWidth / FormWidthMm; }

QSize FormPictureSize(double scale)
{
    return QSize(CeilPx(scale * FormWidthMm), CeilPx(scale * FormHeightMm));
}

bool DrawFormPicture(QImage &picture, const PaymentInput &input, double scale)
{
    SetPenFactor(PreviewDpi(picture.width()));
    // In the picture's own pixels: a painter on a picture made for a screen
    // at 150 % would enlarge everything by its ratio.
    QImage pixels(picture.bits(), picture.width(), picture.height(), picture.bytesPerLine(), picture.format());
    QPainter painter(&pixels);
    QPainterCanvas canvas(painter);
    // The frame's fill clears the old drawing with this colour.
    canvas.SetBrushColor(Qt::white);
    return DrawPaymentForm(canvas, input, 0, 0, scale);
}
