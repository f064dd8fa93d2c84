#include "render/valuefit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/characters.h"

namespace {

// Fonts are measured at this pixel size and scaled: the same at every
// resolution.
constexpr double RefPixels = 1000;
constexpr double SizeStep = 0.25;
constexpr double MmPerPoint = 25.4 / 72;
// Of a line's width, what a value may take when set legibly: a device's
// font comes in whole pixels, at 300 dpi up to 4 % larger than asked, and
// the value is then narrowed that much more to stay within the line.
constexpr double PixelSizeAllowance = 0.96;

struct Face {
    QFont font;
    double cellEm = 1; // the cell (ascent and descent) in ems
    double ascentEm = 1;
    QHash<QString, double> widths;  // in ems
    QHash<QString, double> inkTops; // from the cell's top, in ems
};

Face &FaceOf(const QString &family)
{
    static QHash<QString, std::shared_ptr<Face>> faces;
    std::shared_ptr<Face> &f = faces[family];
    if (!f) {
        f = std::make_shared<Face>();
        f->font = QFont(family);
        f->font.setPixelSize(int(RefPixels));
        const QFontMetricsF fm(f->font);
        f->ascentEm = fm.ascent() / RefPixels;
        f->cellEm = std::max(0.01, (fm.ascent() + fm.descent()) / RefPixels);
    }
    return *f;
}

double WidthEm(Face &f, const QString &text)
{
    const auto it = f.widths.constFind(text);
    if (it != f.widths.cend())
        return *it;
    if (f.widths.size() > 8192)
        f.widths.clear();
    const double w = QFontMetricsF(f.font).horizontalAdvance(text) / RefPixels;
    f.widths.insert(text, w);
    return w;
}

double InkTopEm(Face &f, const QString &text)
{
    const auto it = f.inkTops.constFind(text);
    if (it != f.inkTops.cend())
        return *it;
    if (f.inkTops.size() > 8192)
        f.inkTops.clear();
    const double t =
        text.isEmpty() ? 0 : f.ascentEm + QFontMetricsF(f.font).boundingRect(text).top() / RefPixels;
    f.inkTops.insert(text, t);
    return t;
}

double CellMm(double size) { return size / 2.5; }

struct Setter {
    Face &face;
    const FitRoom &room;
    double widthMm() const { return room.x2 - room.x1; }
    double legibleWidthMm() const { return widthMm() * PixelSizeAllowance; }
    double emMm(double size) const { return CellMm(size) / face.cellEm; }
    double widthAt(const QString &t, double size) { return WidthEm(face, t) * emMm(size); }
    // The ink of the first of `count` lines clears the room's top.
    bool clears(const QString &first, double size, int count)
    {
        const double cellTop = room.bottom - count * CellMm(size);
        return cellTop + InkTopEm(face, first) * emMm(size) >= room.roomTop;
    }
    // The two lines split at the space that makes the wider one narrowest.
    std::optional<QStringList> twoLines(const QString &text)
    {
        std::optional<QStringList> best;
        double bestWidth = 0;
        for (qsizetype i = text.indexOf(u' '); i >= 0; i = text.indexOf(u' ', i + 1)) {
            const QString a = text.left(i).trimmed();
            const QString b = text.mid(i + 1).trimmed();
            if (a.isEmpty() || b.isEmpty())
                continue;
            const double w = std::max(WidthEm(face, a), WidthEm(face, b));
            if (!best || w < bestWidth) {
                bestWidth = w;
                best = QStringList{a, b};
            }
        }
        return best;
    }
    double widest(const QStringList &lines, double size)
    {
        double w = 0;
        for (const QString &l : lines)
            w = std::max(w, widthAt(l, size));
        return w;
    }
    ValueFit set(const QStringList &lines, double size)
    {
        ValueFit f;
        f.size = size;
        f.lines = lines;
        const double w = widest(lines, size);
        f.stretch = w > widthMm() ? std::max(0.01, widthMm() / w) : 1.0;
        return f;
    }
};

ValueFit Fit(const QString &family, const QString &text, const FitRoom &room, int n)
{
    Setter s{FaceOf(family), room};
    const int characters = int(CharacterCount(text));
    // The size whose em is the legible minimum.
    const double legibleSize = MinLegiblePoints * MmPerPoint * s.face.cellEm * 2.5;
    const double floorSize = std::min<double>(n, legibleSize);
    const std::optional<QStringList> two = s.twoLines(text);
    const auto done = [&](ValueFit f) {
        f.characters = characters;
        f.legible = f.size >= legibleSize - 1e-9;
        f.legibleCharacters = f.legible ? characters : 0;
        return f;
    };
    // Steps down from n; the floor itself is tried last.
    for (double size = n;; size = std::max(floorSize, size - SizeStep)) {
        const QStringList one{text};
        if (s.widest(one, size) * MinValueStretch <= s.legibleWidthMm() && s.clears(text, size, 1))
            return done(s.set(one, size));
        if (two && s.widest(*two, size) * MinValueStretch <= s.legibleWidthMm()
            && s.clears(two->first(), size, 2))
            return done(s.set(*two, size));
        if (size <= floorSize)
            break;
    }
    // Nothing is legible: the floor, on two lines where the room has them,
    // as narrow as it takes; and about how much would be legible.
    const bool twoFit = two && s.clears(two->first(), floorSize, 2);
    ValueFit f = done(s.set(twoFit ? *two : QStringList{text}, floorSize));
    f.legible = false;
    const double need = s.widthAt(text, std::max(floorSize, legibleSize)) * MinValueStretch;
    const double have = s.legibleWidthMm() * (twoFit ? 2 : 1);
    f.legibleCharacters = need > 0 ? std::min(characters, int(characters * have / need)) : characters;
    // A room too low for even one line at the smallest size holds none.
    if (!s.clears(text, std::max(floorSize, legibleSize), 1))
        f.legibleCharacters = 0;
    return f;
}

struct FitKey {
    QString family;
    QString text;
    FitRoom room;
    int n;
    bool operator==(const FitKey &) const = default;
};

size_t qHash(const FitKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.text, k.room.x1, k.room.x2, k.room.bottom, k.room.roomTop, k.n);
}

} // namespace

const ValueFit &FitValue(const QString &family, const QString &text, const FitRoom &room, int n)
{
    static QHash<FitKey, ValueFit> fits;
    FitKey key{family, text, room, n};
    const auto it = fits.constFind(key);
    if (it != fits.cend())
        return *it;
    if (fits.size() > 4096)
        fits.clear();
    return *fits.insert(std::move(key), Fit(family, text, room, n));
}

double TextWidthMm(const QString &family, const QString &text, double cellMm)
{
    Face &f = FaceOf(family);
    return WidthEm(f, text) * cellMm / f.cellEm;
}

bool CanPrintForm(const QString &family)
{
    // Every Cyrillic letter, the digits and the marks of the amount and date.
    static const QString needed = [] {
        QString s = QStringLiteral("0123456789.,-/");
        for (char16_t c = u'А'; c <= u'я'; ++c)
            s += QChar(c);
        return s + QStringLiteral("Ёё");
    }();
    QFont font(family);
    font.setPixelSize(int(RefPixels));
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    return std::all_of(needed.begin(), needed.end(), [&](QChar c) { return raw.supportsCharacter(c); });
}
