#pragma once
// Canvas on a QPainter: the preview picture (QImage), the printer and PDF pages.

#include <QFont>
#include <QHash>
#include <QPoint>

#include <memory>

#include "render/canvas.h"

class QPainter;
class QPaintDevice;

class QPainterCanvas : public Canvas {
public:
    // The caller owns the painter and its begin()/end().
    explicit QPainterCanvas(QPainter &painter);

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
    int TextInkTop(const QString &text) override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void StretchDraw(const QRect &r, const QImage &picture) override;
    void DrawBlocks(const QRect &r, const QImage &picture) override;
    void FillPath(const QPainterPath &path, const QColor &color) override;
    bool PixelGrid() const override;

    // The font whose text cell is `height` device pixels tall on `device`, as
    // near as the font's sizes allow (within a pixel). Cached: the preview
    // asks for the same few fonts on every keystroke. UI thread only.
    static QFont CellFont(const QString &family, FontStyle style, int height, const QPaintDevice *device);

private:
    // A cell font with what every text needs of it, worked out once: the
    // preview redraws the same texts in the same few fonts at every key.
    struct Metrics {
        QFont font;
        int ascent = 0;
        int cellHeight = 0;
        QHash<QString, int> widths;
    };
    static std::shared_ptr<Metrics> CellMetrics(const QString &family, FontStyle style, int height,
                                                const QPaintDevice *device);
    int widthOf(const QString &text);

    // Height 0 or less: no usable font; text is skipped and measures 0.
    bool hasFont() const { return fontHeight_ > 0; }
    Metrics &fontMetrics();
    void applyPen();
    void applyText();
    void lineChanged()
    {
        if (applied_ == Applied::Line)
            applied_ = Applied::Nothing;
    }

    QPainter &p_;
    QColor penColor_ = Qt::black;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QColor brushColor_ = Qt::white;
    QString fontName_ = QStringLiteral("Arial");
    QColor fontColor_ = Qt::black;
    int fontHeight_ = 13;
    FontStyle fontStyle_ = FontStyle::Regular;
    double stretch_ = 1;
    QPoint pos_;

    std::shared_ptr<Metrics> fontMetrics_; // none until a text needs it after a font change
    // What the painter was last set up for, so that a run of lines or texts
    // sets pen, brush and font once.
    enum class Applied { Nothing, Line, Text };
    Applied applied_ = Applied::Nothing;
};
