/*
 * Records pens, brushes and fonts as they are set and hands them to a QPainter when something is
 * drawn. Lines and text need different painter settings, so applied_ remembers which of them the
 * painter holds, and a change that makes them stale resets it. A text position is the top left of
 * its cell: the font is searched for by cell height, and its ascent leads down to the baseline.
 * Fonts and text widths sit in a cache shared by the canvases; a font change drops this canvas's
 * entry, and the next text or measurement fetches another.
 */
#include "render/qpaintercanvas.h"

#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Beyond this a text cell is larger than any sheet; bigger asks get this size.
constexpr int MaxCellHeight = 16384;

QFont MakeFont(const QString &family, FontStyle style, int pixelSize)
{
    QFont f(family);
    f.setBold(style == FontStyle::Bold);
    f.setItalic(style == FontStyle::Italic);
    f.setPixelSize(pixelSize);
    return f;
}

int CellHeight(const QFont &f, const QPaintDevice *device)
{
    // QFontMetrics wants a non-const device but only reads its resolution.
    const QFontMetrics fm(f, const_cast<QPaintDevice *>(device));
    return fm.ascent() + fm.descent();
}

QFont FindCellFont(const QString &family, FontStyle style, int height, const QPaintDevice *device)
{
    // Ascent and descent are rounded one by one, so some cell heights fall
    // between two pixel sizes: take the largest size whose cell fits, unless
    // the next size is nearer.
    int lo = 1;
    // Twice the height leaves room for fonts whose cell is lower than their pixel size. The search
    // relies on cells not shrinking as the size grows.
    int hi = height * 2 + 8;
    while (lo < hi) {
        // Rounded up: with lo = 4 and hi = 5 the middle is 5. Rounded down it would be 4, and a
        // size that fits would set lo to 4 again, without end.
        const int mid = lo + (hi - lo + 1) / 2;
        if (CellHeight(MakeFont(family, style, mid), device) <= height)
            lo = mid;
        else
            hi = mid - 1;
    }
    QFont best = MakeFont(family, style, lo);
    const int below = CellHeight(best, device);
    QFont next = MakeFont(family, style, lo + 1);
    const int above = CellHeight(next, device);
    // For a height of 24 and cells of 23 and 26 at the two sizes, the smaller wins (1 against 2);
    // a tie keeps the smaller as well.
    if (below > height || std::abs(above - height) < std::abs(height - below))
        best = next;
    return best;
}

} // namespace

QPainterCanvas::QPainterCanvas(QPainter &painter) : p_(painter) {}

namespace {

// The resolution stands for the device, so an entry outlives the device it was measured on and
// serves others of the same resolution.
struct FontKey {
    QString family;
    int style;
    int height;
    int dpiX;
    int dpiY;
    bool operator==(const FontKey &) const = default;
};

size_t qHash(const FontKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.style, k.height, k.dpiX, k.dpiY);
}

// Texts measured per font before the list starts afresh; the form has about
// a hundred, and typing adds one per key.
constexpr qsizetype MaxWidths = 4096;
constexpr qsizetype MaxFonts = 512;

} // namespace

std::shared_ptr<QPainterCanvas::Metrics> QPainterCanvas::CellMetrics(const QString &family, FontStyle style,
                                                                     int height, const QPaintDevice *device)
{
    // Clamped before the key is built, so heights of 20000 and 30000 share the entry for 16384.
    height = std::clamp(height, 1, MaxCellHeight);
    static QHash<FontKey, std::shared_ptr<Metrics>> cache;
    const FontKey key{family, int(style), height, device->logicalDpiX(), device->logicalDpiY()};
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    if (cache.size() > MaxFonts)
        cache.clear(); // canvases keep their own reference
    auto m = std::make_shared<Metrics>();
    m->font = FindCellFont(family, style, height, device);
    const QFontMetrics fm(m->font, const_cast<QPaintDevice *>(device));
    m->ascent = fm.ascent();
    m->cellHeight = fm.ascent() + fm.descent();
    cache.insert(key, m);
    return m;
}

QFont QPainterCanvas::CellFont(const QString &family, FontStyle style, int height, const QPaintDevice *device)
{
    return CellMetrics(family, style, height, device)->font;
}

QPainterCanvas::Metrics &QPainterCanvas::fontMetrics()
{
    if (!fontMetrics_) {
        fontMetrics_ = CellMetrics(fontName_, fontStyle_, fontHeight_, p_.device());
        // The painter still holds the previous font, so the next applyText must set it up anew.
        if (applied_ == Applied::Text)
            applied_ = Applied::Nothing;
    }
    return *fontMetrics_;
}

// Widths are kept unstretched, so that one entry serves any stretch; TextWidth applies the factor.
int QPainterCanvas::widthOf(const QString &text)
{
    Metrics &m = fontMetrics();
    const auto it = m.widths.constFind(text);
    if (it != m.widths.cend())
        return *it;
    if (m.widths.size() >= MaxWidths)
        m.widths.clear();
    const int w = QFontMetrics(m.font, p_.device()).horizontalAdvance(text);
    m.widths.insert(text, w);
    return w;
}

void QPainterCanvas::applyPen()
{
    if (applied_ == Applied::Line)
        return;
    QPen pen(penColor_);
    pen.setWidth(std::max(0, penWidth_));
    pen.setStyle(penStyle_ == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    // Aliased: a 1-pixel line stays one crisp pixel wide.
    p_.setRenderHint(QPainter::Antialiasing, false);
    applied_ = Applied::Line;
}

void QPainterCanvas::applyText()
{
    // Fetched before applied_ is tested: after a font change this call resets applied_. In the
    // other order the text would be drawn in the old font.
    const QFont &f = fontMetrics().font;
    if (applied_ == Applied::Text)
        return;
    p_.setFont(f);
    p_.setPen(fontColor_);
    p_.setBrush(Qt::NoBrush);
    p_.setBackgroundMode(Qt::TransparentMode);
    p_.setRenderHint(QPainter::TextAntialiasing, true);
    applied_ = Applied::Text;
}

void QPainterCanvas::SetPenColor(const QColor &c)
{
    penColor_ = c;
    lineChanged();
}
void QPainterCanvas::SetPenWidth(int w)
{
    penWidth_ = w;
    lineChanged();
}
void QPainterCanvas::SetPenStyle(PenStyle s)
{
    penStyle_ = s;
    lineChanged();
}
void QPainterCanvas::SetBrushStyle(BrushStyle s) { brushStyle_ = s; }
void QPainterCanvas::SetBrushColor(const QColor &c) { brushColor_ = c; }

void QPainterCanvas::SetFontName(const QString &name)
{
    if (name != fontName_) {
        fontName_ = name;
        fontMetrics_.reset();
    }
}

void QPainterCanvas::SetFontColor(const QColor &c)
{
    fontColor_ = c;
    if (applied_ == Applied::Text)
        applied_ = Applied::Nothing;
}

void QPainterCanvas::SetFontHeight(int h)
{
    if (h != fontHeight_) {
        fontHeight_ = h;
        fontMetrics_.reset();
    }
}

void QPainterCanvas::SetFontStyle(FontStyle s)
{
    if (s != fontStyle_) {
        fontStyle_ = s;
        fontMetrics_.reset();
    }
}

void QPainterCanvas::SetTextStretch(double factor) { stretch_ = factor; }

void QPainterCanvas::TextOut(int x, int y, const QString &text)
{
    if (!hasFont() || text.isEmpty())
        return;
    const Metrics &m = fontMetrics();
    if (brushStyle_ == BrushStyle::Solid)
        p_.fillRect(QRect(x, y, TextWidth(text), m.cellHeight), brushColor_);
    // Set up before the save below; done inside it, restore would undo the font while applied_
    // still said Text.
    applyText();
    if (stretch_ == 1) {
        p_.drawText(QPoint(x, y + m.ascent), text);
        return;
    }
    // A transform, not a condensed face: every font can be narrowed so, and
    // a PDF keeps the text as text.
    p_.save();
    // Moved first, then scaled: the other way round, x = 200 at a stretch of 0.8 would land at
    // 160.
    p_.translate(x, y + m.ascent);
    p_.scale(stretch_, 1);
    p_.drawText(QPoint(0, 0), text);
    p_.restore();
}

int QPainterCanvas::TextWidth(const QString &text)
{
    if (!hasFont())
        return 0;
    const int w = widthOf(text);
    // Rounded up, so that the result is not narrower than the scaled advance: 101 at 0.8 is 80.8,
    // hence 81.
    return stretch_ == 1 ? w : int(std::ceil(w * stretch_));
}

int QPainterCanvas::TextHeight(const QString &)
{
    if (!hasFont())
        return 0;
    return fontMetrics().cellHeight;
}

int QPainterCanvas::TextInkTop(const QString &text)
{
    if (!hasFont() || text.isEmpty())
        return 0;
    // boundingRect counts from the baseline, upwards negative: an ascent of 15 and a top of -11
    // put the ink 4 pixels below the cell's top.
    const Metrics &m = fontMetrics();
    // The glyphs' boxes, not the tight outline: quick enough for every key.
    return m.ascent + QFontMetrics(m.font, p_.device()).boundingRect(text).top();
}

void QPainterCanvas::MoveTo(int x, int y) { pos_ = QPoint(x, y); }

void QPainterCanvas::LineTo(int x, int y)
{
    applyPen();
    p_.drawLine(pos_, QPoint(x, y));
    pos_ = QPoint(x, y);
}

void QPainterCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    // The corners may come in any order, and the right and bottom edges are excluded: x from 10 to
    // 20 covers pixels 10 to 19. Equal x or y values give an empty rectangle, which is not drawn.
    const QRect r =
        QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
    if (r.isEmpty())
        return;
    if (brushStyle_ == BrushStyle::Solid)
        p_.fillRect(r, brushColor_);
    applyPen();
    // An aliased QRect outline spans width + 1 pixels: shrink by one so the
    // outline stays on x1..x2-1, y1..y2-1.
    p_.drawRect(r.adjusted(0, 0, -1, -1));
}

void QPainterCanvas::StretchDraw(const QRect &r, const QImage &picture)
{
    if (picture.isNull() || r.isEmpty())
        return;
    const QImage::Format want =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage img = picture.format() == want ? picture : picture.convertToFormat(want);
    p_.save();
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p_.drawImage(QRectF(r), img);
    p_.restore();
}

void QPainterCanvas::DrawBlocks(const QRect &r, const QImage &picture)
{
    if (picture.isNull() || r.isEmpty())
        return;
    p_.save();
    // Without smoothing, enlarged pixels keep hard edges instead of blending with their
    // neighbours.
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p_.drawImage(r, picture);
    p_.restore();
}

void QPainterCanvas::FillPath(const QPainterPath &path, const QColor &color)
{
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.fillPath(path, color);
    p_.restore();
}

bool QPainterCanvas::PixelGrid() const
{
    // PDF and printer engines keep paths as paths; pictures are rasterised.
    const QPaintEngine *engine = p_.paintEngine();
    // A painter that is not active has no engine and counts as having no pixel grid.
    return engine && engine->type() == QPaintEngine::Raster;
}
