/*
 * Stands in for a drawing surface and draws nothing: every call is appended to a list that tests
 * can search. Setters change the current state first and log afterwards, so each entry carries the
 * pen, brush and font in force, the new value included. Text measurements are computed from the
 * font height by fixed rules, so layouts come out the same whatever fonts are installed.
 */
#include "tests/support/recordingcanvas.h"

#include <QImage>
#include <QRect>

#include <cmath>

namespace {

// The far corner is x + width, not QRect::right(), which is one less: a rectangle at 10, 20 of
// size 30 by 40 gives 10, 20, 40, 60.
QList<int> CornersAndSize(const QRect &r, const QImage &picture)
{
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), picture.width(), picture.height()};
}

} // namespace

// Returns the stored entry so a caller can attach a picture or path to it. Use the reference at
// once, since the next append may move the list's elements.
CanvasCall &RecordingCanvas::log(const QString &op, QList<int> ints, const QString &text)
{
    CanvasCall c = state_;
    c.op = op;
    c.ints = std::move(ints);
    c.text = text;
    calls.append(std::move(c));
    return calls.last();
}

// An opaque colour turns negative as an int: red, 0xFFFF0000, is logged as -65536.
void RecordingCanvas::SetPenColor(const QColor &c)
{
    state_.penColor = c;
    log(QStringLiteral("SetPenColor"), {int(c.rgba())});
}

void RecordingCanvas::SetPenWidth(int w)
{
    state_.penWidth = w;
    log(QStringLiteral("SetPenWidth"), {w});
}

void RecordingCanvas::SetPenStyle(PenStyle s)
{
    state_.penStyle = s;
    log(QStringLiteral("SetPenStyle"), {int(s)});
}

void RecordingCanvas::SetBrushStyle(BrushStyle s)
{
    state_.brushStyle = s;
    log(QStringLiteral("SetBrushStyle"), {int(s)});
}

void RecordingCanvas::SetBrushColor(const QColor &c)
{
    state_.brushColor = c;
    log(QStringLiteral("SetBrushColor"), {int(c.rgba())});
}

void RecordingCanvas::SetFontName(const QString &name)
{
    state_.fontName = name;
    log(QStringLiteral("SetFontName"), {}, name);
}

void RecordingCanvas::SetFontColor(const QColor &c)
{
    state_.fontColor = c;
    log(QStringLiteral("SetFontColor"), {int(c.rgba())});
}

void RecordingCanvas::SetFontHeight(int h)
{
    state_.fontHeight = h;
    log(QStringLiteral("SetFontHeight"), {h});
}

void RecordingCanvas::SetFontStyle(FontStyle s)
{
    state_.fontStyle = s;
    log(QStringLiteral("SetFontStyle"), {int(s)});
}

// The log holds whole numbers, so the factor goes in as rounded thousandths, 0.85 as 850; the
// state keeps it exact for TextWidth.
void RecordingCanvas::SetTextStretch(double factor)
{
    state_.stretch = factor;
    log(QStringLiteral("SetTextStretch"), {int(std::lround(factor * 1000))});
}

void RecordingCanvas::TextOut(int x, int y, const QString &text)
{
    log(QStringLiteral("TextOut"), {x, y}, text);
}

// Each character counts as half the font height. Three characters at height 15 make 45 / 2 = 22 in
// whole numbers, and a stretch of 0.8 then gives 17. The measuring call is logged as well.
int RecordingCanvas::TextWidth(const QString &text)
{
    log(QStringLiteral("TextWidth"), {}, text);
    return int(double(int(text.size()) * state_.fontHeight / 2) * state_.stretch);
}

int RecordingCanvas::TextHeight(const QString &text)
{
    log(QStringLiteral("TextHeight"), {}, text);
    return state_.fontHeight;
}

int RecordingCanvas::TextInkTop(const QString &text)
{
    log(QStringLiteral("TextInkTop"), {}, text);
    return state_.fontHeight / 4;
}

void RecordingCanvas::MoveTo(int x, int y)
{
    pos_ = QPoint(x, y);
    log(QStringLiteral("MoveTo"), {x, y});
}

// Logs the start with the end, then moves the pen there, so lines chain: after MoveTo(10, 20),
// LineTo(30, 20) logs 10, 20, 30, 20.
void RecordingCanvas::LineTo(int x, int y)
{
    log(QStringLiteral("LineTo"), {pos_.x(), pos_.y(), x, y});
    pos_ = QPoint(x, y);
}

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    log(QStringLiteral("Rectangle"), {x1, y1, x2, y2});
}

void RecordingCanvas::StretchDraw(const QRect &r, const QImage &picture)
{
    log(QStringLiteral("StretchDraw"), CornersAndSize(r, picture));
}

// Keeps the picture itself in the entry, where StretchDraw records only its size.
void RecordingCanvas::DrawBlocks(const QRect &r, const QImage &picture)
{
    log(QStringLiteral("DrawBlocks"), CornersAndSize(r, picture)).picture = picture;
}

// The colour is the call's own and leaves the brush colour in the state as it was.
void RecordingCanvas::FillPath(const QPainterPath &path, const QColor &color)
{
    log(QStringLiteral("FillPath"), {int(color.rgba())}).path = path;
}

QList<CanvasCall> RecordingCanvas::ops(const QString &op) const
{
    QList<CanvasCall> out;
    for (const CanvasCall &c : calls)
        if (c.op == op)
            out.append(c);
    return out;
}

// Matches the whole text of TextOut calls, so measurements of the same text are left out.
QList<CanvasCall> RecordingCanvas::texts(const QString &text) const
{
    QList<CanvasCall> out;
    for (const CanvasCall &c : calls)
        if (c.op == u"TextOut" && c.text == text)
            out.append(c);
    return out;
}

// Finds the first match, or gives -1. A null text accepts any call of that op, while an empty but
// non-null one accepts only calls without text.
qsizetype RecordingCanvas::indexOf(const QString &op, const QString &text) const
{
    for (qsizetype i = 0; i < calls.size(); ++i)
        if (calls[i].op == op && (text.isNull() || calls[i].text == text))
            return i;
    return -1;
}
