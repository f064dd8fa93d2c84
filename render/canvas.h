#pragma once
// The drawing surface the form renderer works on. Coordinates and sizes are
// device pixels; a font height is the height of the text cell.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>

enum class PenStyle { Solid, Dot };
enum class BrushStyle { Solid, Clear };
enum class FontStyle { Regular, Bold, Italic };

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void SetPenColor(const QColor &c) = 0;
    virtual void SetPenWidth(int w) = 0;
    virtual void SetPenStyle(PenStyle s) = 0;
    virtual void SetBrushStyle(BrushStyle s) = 0;
    // The renderer never sets the brush colour; the preview does.
    virtual void SetBrushColor(const QColor &c) = 0;

    virtual void SetFontName(const QString &name) = 0;
    virtual void SetFontColor(const QColor &c) = 0;
    virtual void SetFontHeight(int h) = 0;
    virtual void SetFontStyle(FontStyle s) = 0;
    // Horizontal scale of the texts that follow, 1 as the font draws them;
    // TextWidth measures at it.
    virtual void SetTextStretch(double factor) = 0;

    virtual void TextOut(int x, int y, const QString &text) = 0;
    virtual int TextWidth(const QString &text) = 0;
    virtual int TextHeight(const QString &text) = 0;
    // From the top of the text's cell down to the top of its ink.
    virtual int TextInkTop(const QString &text) = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // Outline from (x1, y1) to (x2 - 1, y2 - 1); interior filled when the brush is solid.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void StretchDraw(const QRect &r, const QImage &picture) = 0;
    // Each pixel of the picture as a block of whole device pixels, with no
    // smoothing; r's sides are whole multiples of the picture's.
    virtual void DrawBlocks(const QRect &r, const QImage &picture) = 0;
    // The path's inside in one colour, edges where the path puts them (not
    // rounded to pixels), no outline.
    virtual void FillPath(const QPainterPath &path, const QColor &color) = 0;
    // True on a picture of pixels (the preview, a PNG); false on a page that
    // keeps what is drawn as vectors (a PDF, a printer).
    virtual bool PixelGrid() const = 0;
};
