#pragma once
// The two surfaces the form is drawn on: a printed page and the preview
// picture. The print command, the preview and pd4sb-render all come here.

#include <QImage>
#include <QSize>

#include "core/payment.h"
#include "render/canvas.h"

// Device pixels per millimetre at a resolution in dots per inch.
double ScaleForDpi(double dotsPerInch);

// One printed page: the form PrintOffsetMm in from the origin of the
// printable area, then the maker's mark. The scale comes from the vertical
// resolution, the pen factor from the horizontal one. Returns false when the
// amount is malformed (nothing after the early end of the form is drawn).
bool DrawPrintedPage(Canvas &canvas, const PaymentInput &input, int dpiX, int dpiY);

// The preview picture for a client area of w × h and the scale it is drawn
// at. The picture holds the whole frame, its far corner included, and never
// outgrows the client area.
struct PictureFit {
    QSize size;
    double scale = 0;
};
PictureFit FitPicture(int w, int h);
// The resolution the picture has when the form's 180 mm span its width.
int PreviewDpi(int pictureWidth);
// Pixels per millimetre of a picture that the form fills across.
double PictureScale(int pictureWidth);
// The size of a picture that holds the whole form at this scale.
QSize FormPictureSize(double scale);

// Draws the form over the picture at its top-left corner, at the picture's
// own pen factor, clearing the frame white first; in the picture's pixels,
// whatever device pixel ratio it carries. Returns what DrawPaymentForm
// returns.
bool DrawFormPicture(QImage &picture, const PaymentInput &input, double scale);
