#include "render/page.h"

#include <QPainter>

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

QSize FitPicture(int w, int h)
{
    const auto roundHalfEven = [](double v) { return int(std::nearbyint(v)); };
    constexpr double ratio = FormWidthMm / FormHeightMm;
    if (double(w) / double(h) >= ratio)
        return QSize(roundHalfEven(ratio * h), h);
    return QSize(w, roundHalfEven(w / ratio));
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
    QPainter painter(&picture);
    QPainterCanvas canvas(painter);
    // The frame's fill clears the old drawing with this colour.
    canvas.SetBrushColor(Qt::white);
    return DrawPaymentForm(canvas, input, 0, 0, scale);
}
