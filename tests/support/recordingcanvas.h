#pragma once
// A canvas that draws nothing and logs every call, for tests.
// Text metrics are fixed: a text is as tall as the font height and each
// character is half the font height wide (rounded down for the whole text).

#include <QImage>
#include <QList>
#include <QPoint>

#include "render/canvas.h"

struct CanvasCall {
    QString op;      // the Canvas method's name, e.g. "TextOut", "LineTo"
    QList<int> ints; // its integer arguments; see RecordingCanvas for each op
    QString text;    // TextOut, TextWidth, TextHeight, SetFontName
    QImage picture;  // DrawBlocks
    QPainterPath path; // FillPath

    // State at the time of the call (after it, for the setters).
    QColor penColor;
    int penWidth = 0;
    PenStyle penStyle = PenStyle::Solid;
    BrushStyle brushStyle = BrushStyle::Solid;
    QColor brushColor;
    QString fontName;
    QColor fontColor;
    int fontHeight = 0;
    FontStyle fontStyle = FontStyle::Regular;
    double stretch = 1;

    QPoint at() const { return {ints.value(0), ints.value(1)}; }
};

// ints by op:
//   TextOut x, y; MoveTo x, y; LineTo fromX, fromY, toX, toY;
//   Rectangle x1, y1, x2, y2; StretchDraw x1, y1, x2, y2 with the
//   far corner just outside (x + width, y + height), StretchDraw then the
//   picture's width and height; DrawBlocks the same, the picture kept in
//   `picture`; FillPath the colour, the path kept in `path`; setters their value (a stretch in thousandths, colours as 0xAARRGGBB,
//   enums as int).
class RecordingCanvas : public Canvas {
public:
    QList<CanvasCall> calls;

    void SetPenColor(const QColor &c) override;
    void SetPenWidth(int w) override;
    void SetPenStyle(PenStyle s) override;
    void SetBrushStyle(BrushStyle s) override;
    void SetBrushColor(const QColor &c) override;

    void SetFontName(const QString &name) override;
    void SetFontColor(const QColor &c) override;
    void SetFontHeight(int h) override;
    void SetFontStyle(FontStyle s) override;
    void SetTextStretch(double factor) override;

    void TextOut(int x, int y, const QString &text) override;
    int TextWidth(const QString &text) override;
    int TextHeight(const QString &text) override;
    // A quarter of the cell: about where a font's capitals start.
    int TextInkTop(const QString &text) override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void StretchDraw(const QRect &r, const QImage &picture) override;
    void DrawBlocks(const QRect &r, const QImage &picture) override;
    void FillPath(const QPainterPath &path, const QColor &color) override;
    // A picture of pixels unless a test says it is a page of vectors.
    bool PixelGrid() const override { return pixelGrid; }
    bool pixelGrid = true;

    // The current state, as a call record without op.
    const CanvasCall &state() const { return state_; }

    QList<CanvasCall> ops(const QString &op) const;
    // TextOut calls of exactly this text.
    QList<CanvasCall> texts(const QString &text) const;
    // Index in `calls` of the first call of op (and text, when given), -1 if none.
    qsizetype indexOf(const QString &op, const QString &text = QString()) const;

private:
    CanvasCall &log(const QString &op, QList<int> ints = {}, const QString &text = QString());

    CanvasCall state_;
    QPoint pos_;
};
