#include "render/proc.h"

#include <QColor>
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/characters.h"
#include "core/page.h"
#include "core/qrpayload.h"
#include "render/qrcode.h"
#include "render/valuefit.h"

std::uint8_t PenFactor = 0;

static bool InitLogoResource()
{
    // The picture lives in this static library; the call keeps the linker from
    // dropping it.
    Q_INIT_RESOURCE(render);
    return true;
}

namespace {

const QColor Black(Qt::black);
const QString StaticFont = QStringLiteral("Times New Roman");
const QString LogoResource = QStringLiteral(":/SB");

constexpr int MaxTextLength = 255;
constexpr int DefaultValueSize = 10;

// Keeps a rounded product inside int; NaN and absurd scales land on the edges.
int ToInt(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (v <= lo)
        return std::numeric_limits<int>::min();
    if (v >= hi)
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// The size box holds one or two digits when typed; pasted text or 0 falls back.
int ValueSize(const QString &text)
{
    if (text.isEmpty() || text.size() > 2)
        return DefaultValueSize;
    for (QChar c : text)
        if (!IsAsciiDigit(c))
            return DefaultValueSize;
    const int n = text.toInt();
    return n > 0 ? n : DefaultValueSize;
}

// Band y in the notice and the step that moves it into the receipt.
struct Band {
    double base;
    double step;
};
// clang-format off
constexpr Band Bands[11] = {
    {0, 0}, // bands count from 1
    {11.3, 64}, {16.9, 65}, {21.9, 66.5}, {27.8, 68}, {32.8, 70},
    {38.5, 71}, {44.2, 72.5}, {49.5, 74}, {55, 75}, {60.5, 76.5},
};
// clang-format on

double BandY(int band, int half) { return Bands[band].step * half + Bands[band].base; }

struct Caption {
    const char *text;
    int band;
    float x1, x2;
};
const Caption Captions[] = {
    {"(наименование получателя платежа)", 1, 50.5f, 131.3f},
    {"ИНН налогового органа*", 2, 50.5f, 88.f},
    {"и его сокращенное наименование", 2, 89.5f, 133.f},
    {"(Код ОКАТО)", 2, 135.1f, 175.5f},
    {"(номер счета получателя платежа)", 3, 50.5f, 109.9f},
    {"(наименование банка)", 3, 114.6f, 175.5f},
    {"(наименование платежа)", 5, 50.5f, 112.f},
    {"(код бюджетной классификации КБК)", 5, 114.6f, 175.5f},
};

// The form's own printed words before the values' lines. Band 0: the
// payer-status heading, whose top is fixed in both halves.
struct PrintedLabel {
    const char *text;
    double x;
    int band;
    bool bold;
};
const PrintedLabel PrintedLabels[] = {
    {"КПП:", 133.8, 1, false},
    {"БИК:", 50.5, 4, false},
    {"Кор./сч.:", 93, 4, false},
    {"в", 111.9, 3, false},
    {"Плательщик (Ф.И.О.):", 50.5, 6, false},
    {"Адрес плательщика:", 50.5, 7, false},
    {"ИНН плательщика:", 50.5, 8, false},
    {"№ л/с плательщика:", 114.5, 8, false},
    {"Сумма:", 50.5, 9, false},
    {"руб.", 84.6, 9, false},
    {"коп.", 98.8, 9, false},
    {"Статус плательщика", 139, 0, false},
    {"Статус:", 130, 9, false},
    {"Плательщик (подпись):", 50.5, 10, true},
    {"Дата:", 120, 10, false},
};
constexpr double LabelRise = 2.86;
constexpr double StatusHeadingY = 7;

struct ValueRow {
    int row;
    int band;
    float x1, x2;
};
// Rows 0..14; the amount, the status and the date follow in that order.
const ValueRow Values[] = {
    {fields::Recipient, 1, 50.5f, 131.3f},
    {fields::Kpp, 1, 141.1f, 175.5f},
    {fields::TaxInn, 2, 50.5f, 88.f},
    {fields::TaxShortName, 2, 89.5f, 133.f},
    {fields::Okato, 2, 135.1f, 175.5f},
    {fields::Account, 3, 50.5f, 109.9f},
    {fields::BankName, 3, 114.6f, 175.5f},
    {fields::Bik, 4, 58.f, 91.8f},
    {fields::CorrAccount, 4, 104.5f, 175.5f},
    {fields::PaymentName, 5, 50.5f, 112.f},
    {fields::Kbk, 5, 114.6f, 175.5f},
    {fields::Payer, 6, 79.5f, 175.5f},
    {fields::PayerAddress, 7, 77.f, 175.5f},
    {fields::PayerInn, 8, 75.5f, 114.f},
    {fields::PersonalAccount, 8, 139.5f, 175.5f},
};

struct Underline {
    int band;
    double from, to;
    double receiptStep; // 0: the band's own step
};
// clang-format off
const Underline Underlines[] = {
    {1, 50.5, 131.3, 0},  {1, 141.1, 175.5, 0},
    {2, 50.5, 88, 0},     {2, 89.5, 133, 0},    {2, 135.1, 175.5, 0},
    // The bank's line holds the single tax payment's bank name at 6 pt on
    // one line; the account's 20 digits need little more than half of theirs.
    {3, 50.5, 109.9, 0},  {3, 114.6, 175.5, 0},
    {4, 58, 91.8, 0},     {4, 104.5, 175.5, 0},
    {5, 50.5, 112, 0},    {5, 114.6, 175.5, 0},
    {6, 79.5, 175.5, 0},
    {7, 77, 175.5, 0},
    {8, 75.5, 114, 0},    {8, 139.5, 175.5, 0},
    // The roubles and kopecks lines sit 1 mm lower in the receipt than the
    // status line of the same band.
    {9, 61, 83, 76},      {9, 91.5, 98, 76},    {9, 140, 155, 0},
    {10, 83, 117.5, 0},   {10, 128, 175.5, 0},
};
// clang-format on

// Millimetres to device pixels for one drawing.
struct Sheet {
    int left, top;
    double scale;
    // Where a text or a picture starts (rounded up), and where a line runs
    // (nearest pixel).
    int placeX(double mm) const { return left + CeilPx(scale * mm); }
    int placeY(double mm) const { return top + CeilPx(scale * mm); }
    int lineX(double mm) const { return left + LinePx(scale * mm); }
    int lineY(double mm) const { return top + LinePx(scale * mm); }
    int staticHeight(double k) const { return CeilPx((scale * 1.4) * k); }
    void line(Canvas &c, double x1, double y1, double x2, double y2) const
    {
        c.MoveTo(lineX(x1), lineY(y1));
        c.LineTo(lineX(x2), lineY(y2));
    }
};

constexpr double HeadingK = 2.9;
constexpr double DesignationK = 2.2;
constexpr double CaptionK = 1.9;
constexpr double LabelK = 2.4;

void DrawFrame(Canvas &c, const Sheet &s)
{
    c.SetBrushStyle(BrushStyle::Solid);
    c.SetPenColor(Black);
    c.SetPenWidth(1);
    c.SetPenStyle(PenStyle::Dot);
    c.Rectangle(s.left, s.top, s.left + CeilPx(s.scale * FormWidthMm),
                s.top + CeilPx(s.scale * FormHeightMm));
    c.SetPenStyle(PenStyle::Solid);
    c.SetPenWidth(2 * PenFactor);
    s.line(c, 0, 65, 180, 65);
    s.line(c, 48.8, 0, 48.8, 144);
}

void DrawHeadings(Canvas &c, const Sheet &s)
{
    c.SetBrushStyle(BrushStyle::Clear);
    c.SetFontName(StaticFont);
    c.SetFontColor(Black);
    c.SetFontHeight(s.staticHeight(HeadingK));
    c.SetFontStyle(FontStyle::Bold);
    c.TextOut(s.placeX(14), s.placeY(7), QStringLiteral("Извещение"));
    c.TextOut(s.placeX(14), s.placeY(123), QStringLiteral("Квитанция"));
    c.TextOut(s.placeX(18), s.placeY(54), QStringLiteral("Кассир"));
    c.TextOut(s.placeX(18), s.placeY(132), QStringLiteral("Кассир"));
    c.SetFontHeight(s.staticHeight(DesignationK));
    c.SetFontStyle(FontStyle::Italic);
    c.TextOut(s.placeX(140), s.placeY(0), QStringLiteral("Форма № ПД-4сб (налог)"));
    c.SetFontStyle(FontStyle::Regular);
}

void DrawHalfLayout(Canvas &c, const Sheet &s, int half)
{
    c.SetFontStyle(FontStyle::Regular);
    c.SetFontHeight(s.staticHeight(CaptionK));
    for (const Caption &cap : Captions)
        DrawCaption(c, QString::fromUtf8(cap.text), QStringLiteral("h"), cap.x1, cap.x2,
                    float(BandY(cap.band, half)), 0.f, s.scale, s.left, s.top);

    c.SetFontStyle(FontStyle::Italic);
    c.TextOut(s.placeX(50.5), s.placeY(76.5 * half + 61.5),
              QStringLiteral("* или иной государственный орган исполнительной власти"));
    c.SetFontStyle(FontStyle::Regular);

    c.SetFontHeight(s.staticHeight(LabelK));
    for (const PrintedLabel &l : PrintedLabels) {
        const double bandY = l.band ? BandY(l.band, half) : StatusHeadingY;
        if (l.bold)
            c.SetFontStyle(FontStyle::Bold);
        c.TextOut(s.placeX(l.x), s.placeY(bandY - LabelRise), QString::fromUtf8(l.text));
        if (l.bold)
            c.SetFontStyle(FontStyle::Regular);
    }
}

// The payment's QR code: a 34 mm square in the left column of each half.
constexpr double QrLeft = 7.4;
constexpr double QrSide = 34;
constexpr double QrTop[2] = {15, 80};

// Whole pixels within the 34 mm, the same in both halves.
int QrPixelSide(double scale) { return CeilPx(std::floor(scale * QrSide)); }

std::optional<QByteArray> QrPayload(const PaymentInput &input)
{
    return input.qr ? PaymentQrPayload(input.values) : std::nullopt;
}

// Pages keep the code's modules whole steps of 1/300 inch, its corner on a
// grid of 1/150 inch from the device's: a viewer or a printer at 300, 600 or
// 1200 dpi (and at 150 for an even number of steps) then puts every
// module's edges on its own pixels, with nothing to smooth.
constexpr double QrGridPerInch = 300;
constexpr double QrCornerGridPerInch = 150;

// The code with its quiet zone as large as its square allows: on pixels,
// each module the same whole number of pixels; on a page, exact squares of
// one path, whole steps of the grid, the same size on every device.
void DrawQrCodes(Canvas &c, const Sheet &s, const PaymentInput &input)
{
    const std::optional<QByteArray> payload = QrPayload(input);
    if (!payload)
        return;
    if (c.PixelGrid()) {
        const int side = QrPixelSide(s.scale);
        const QImage picture = QrCodePicture(*payload, side);
        if (picture.isNull())
            return;
        for (const double y : QrTop)
            c.DrawBlocks(QRect(s.placeX(QrLeft), s.placeY(y), side, side), picture);
        return;
    }
    const QrModules &code = QrCodeModules(*payload);
    if (code.count == 0)
        return;
    const double cornerStep = s.scale * 25.4 / QrCornerGridPerInch;
    const double square = s.scale * QrSide;
    const double module = QrModuleMm(code.count) * s.scale;
    const double side = module * code.count;
    const auto onGrid = [&](double v) { return std::round(v / cornerStep) * cornerStep; };
    for (const double y : QrTop) {
        const QPointF corner(s.left + s.scale * QrLeft, s.top + s.scale * y);
        QPainterPath white;
        white.addRect(QRectF(corner, QSizeF(square, square)));
        c.FillPath(white, Qt::white);
        const QTransform place = QTransform::fromTranslate(onGrid(corner.x() + (square - side) / 2),
                                                           onGrid(corner.y() + (square - side) / 2))
                                     .scale(module, module);
        c.FillPath(place.map(code.dark), Black);
    }
}

// What lies above a value's box: the logo, the status heading, the
// designation, the divider, or the line of the band above with the caption
// that hangs under it or the cell of the value that stands on it. A value's
// ink stays a hairline below it.
constexpr double LogoBottom = 8.5;
constexpr double StatusHeadingX = 139;
constexpr double LabelHeightMm = 1.4 * LabelK;
constexpr double CaptionHeightMm = 1.4 * CaptionK;
constexpr double DesignationBottom = 1.4 * DesignationK;
constexpr double DividerY = 65;
// Half the divider and a little air.
constexpr double DividerClearance = 0.5;
constexpr double ValueSink = 0.4; // a value's cell ends this far under its line

double RoomTop(int band, float x1, float x2, int half)
{
    if (band == 1) {
        if (half == 1)
            return DividerY + DividerClearance;
        return (x1 < StatusHeadingX ? LogoBottom : StatusHeadingY - LabelRise + LabelHeightMm) + Hairline;
    }
    const int above = band - 1;
    for (const Caption &cap : Captions)
        if (cap.band == above && cap.x1 < x2 && x1 < cap.x2)
            return BandY(above, half) + CaptionHeightMm + Hairline;
    return BandY(above, half) + ValueSink + Hairline;
}

// A value's line narrowed, in millimetres, to keep a hairline from the
// labels printed beside it on its band: «№ л/с плательщика:» reaches past
// the start of its line.
std::pair<float, float> ClearOfLabels(int band, float x1, float x2)
{
    double from = x1;
    double to = x2;
    for (const PrintedLabel &l : PrintedLabels) {
        if (l.band != band || l.bold)
            continue;
        if (l.x < x1) {
            const double end =
                l.x + TextWidthMm(StaticFont, QString::fromUtf8(l.text), LabelHeightMm) + Hairline;
            if (end > from && end < x2)
                from = end;
        } else if (l.x < to && l.x > (double(x1) + double(x2)) / 2) {
            to = l.x - Hairline;
        }
    }
    return {float(from), float(to)};
}

// One value in one place on the form.
struct Placement {
    int row;
    QString text;
    ValueBox box;
};

// Every value's text and box in the order they are drawn: the status at the
// top, then each half.
QList<Placement> Placements(const PaymentInput &input, const AmountCheck &amount)
{
    const auto value = [&](int row) { return FirstCharacters(input.values[size_t(row)], MaxTextLength); };
    QList<Placement> list;
    const auto put = [&](int row, const QString &text, float x1, float x2, int band, int half, double lineY) {
        const auto [from, to] = text.isEmpty() ? std::pair{x1, x2} : ClearOfLabels(band, x1, x2);
        list.append({row, text, {from, to, lineY, RoomTop(band, x1, x2, half)}});
    };
    list.append({fields::Status,
                 value(fields::Status),
                 {165.5f, 175.5f, StatusHeadingY, DesignationBottom + Hairline}});
    for (int half = 0; half < 2; ++half) {
        for (const ValueRow &b : Values)
            put(b.row, value(b.row), b.x1, b.x2, b.band, half, BandY(b.band, half));
        const double amountY = BandY(9, half);
        if (amount.parts) {
            put(fields::Amount, FirstCharacters(amount.parts->roubles, MaxTextLength), 61.f, 83.f, 9, half,
                amountY);
            put(fields::Amount, FirstCharacters(amount.parts->kopecks, MaxTextLength), 91.5f, 98.f, 9, half,
                amountY);
        }
        put(fields::Status, value(fields::Status), 140.f, 155.f, 9, half, amountY);
        put(fields::Date, value(fields::Date), 128.f, 175.5f, 10, half, BandY(10, half));
    }
    return list;
}

void DrawUnderlines(Canvas &c, const Sheet &s)
{
    c.SetPenWidth(PenFactor);
    c.SetPenStyle(PenStyle::Solid);
    s.line(c, 165.5, 7, 175.5, 7);
    for (int half = 0; half < 2; ++half) {
        for (const Underline &u : Underlines) {
            const double y =
                u.receiptStep != 0 ? u.receiptStep * half + Bands[u.band].base : BandY(u.band, half);
            s.line(c, u.from, y, u.to, y);
        }
    }
}

} // namespace

void SetPenFactor(int dotsPerInch)
{
    if (dotsPerInch >= 1200)
        PenFactor = 6;
    else if (dotsPerInch >= 600)
        PenFactor = 4;
    else if (dotsPerInch >= 300)
        PenFactor = 2;
    else
        PenFactor = 1;
}

int CeilPx(double product) { return ToInt(std::ceil(product)); }

QList<IllegibleValue> IllegibleValues(const PaymentInput &input)
{
    const int n = ValueSize(input.sizeText);
    QList<IllegibleValue> found;
    for (const Placement &p : Placements(input, SplitAmount(input.values[fields::Amount]))) {
        if (p.text.isEmpty())
            continue;
        const ValueFit &fit =
            FitValue(input.fontName, p.text, {p.box.x1, p.box.x2, p.box.lineY + ValueSink, p.box.roomTop}, n);
        if (fit.legible)
            continue;
        const auto same =
            std::find_if(found.begin(), found.end(), [&](const IllegibleValue &v) { return v.row == p.row; });
        if (same == found.end())
            found.append({p.row, fit.characters, fit.legibleCharacters});
        else
            same->legibleCharacters = std::min(same->legibleCharacters, fit.legibleCharacters);
    }
    std::sort(found.begin(), found.end(),
              [](const IllegibleValue &a, const IllegibleValue &b) { return a.row < b.row; });
    return found;
}

QString IllegibleReason(const IllegibleValue &v)
{
    return QStringLiteral("на бланке не поместится разборчиво: %1 знаков, помещается около %2")
        .arg(v.characters)
        .arg(v.legibleCharacters);
}

double QrModuleMm(int count)
{
    return std::max(1.0, std::floor(QrSide / 25.4 * QrGridPerInch / std::max(1, count))) * 25.4
           / QrGridPerInch;
}

bool QrCodeLacksPixels(const PaymentInput &input, double scale)
{
    const std::optional<QByteArray> payload = QrPayload(input);
    if (!payload)
        return false;
    const QrModules &code = QrCodeModules(*payload);
    return code.count > 0 && QrPixelSide(scale) < code.count;
}

int LinePx(double product)
{
    // Ties to even without depending on the floating-point environment.
    const double down = std::floor(product);
    const double frac = product - down;
    double r;
    if (frac < 0.5)
        r = down;
    else if (frac > 0.5)
        r = down + 1;
    else
        r = std::fmod(down, 2.0) == 0 ? down : down + 1;
    return ToInt(r);
}

void DrawCaption(Canvas &canvas, const QString &text, const QString &mode, float x1, float x2, float y1,
                 float y2, double scale, int left, int top)
{
    const bool h = mode == u"h";
    const bool v = mode == u"v";
    const bool hv = mode == u"hv";
    if (!h && !v && !hv)
        return;
    const int w = canvas.TextWidth(text);
    const int ht = canvas.TextHeight(text);
    const int cx = left + CeilPx(((double(x2) - double(x1)) * scale - w) / 2 + scale * double(x1));
    const int cy = top + CeilPx(std::abs((double(y2) - double(y1)) * scale - ht) / 2 + scale * double(y1));
    if (h)
        canvas.TextOut(cx, top + CeilPx(scale * double(y1)), text);
    else if (v)
        canvas.TextOut(left + CeilPx(scale * double(x1)), cy, text);
    else
        canvas.TextOut(cx, cy, text);
}

namespace {

constexpr double StretchStep = 0.005;

double CellMm(double size) { return size / 2.5; }

// The text at one size and stretch, its cell's bottom at bottomMm.
void PutValue(Canvas &c, const QString &text, const ValueBox &box, double size, double stretch,
              double bottomMm, double scale, int left, int top)
{
    c.SetFontHeight(CeilPx(scale * CellMm(size)));
    c.SetTextStretch(stretch);
    // A font's nearest pixel size may give a cell a pixel taller: it still
    // ends where the value's cell ends.
    const double cellMm = std::max(CellMm(size), c.TextHeight(text) / scale);
    DrawCaption(c, text, QStringLiteral("h"), box.x1, box.x2, float(bottomMm - cellMm), 0.f, scale, left,
                top);
}

// The widest stretch, from `from` down, at which every text is at most
// `width` wide.
double StretchToFit(Canvas &c, const QStringList &texts, int width, double from)
{
    double f = from;
    const auto widest = [&] {
        c.SetTextStretch(f);
        int w = 0;
        for (const QString &t : texts)
            w = std::max(w, c.TextWidth(t));
        return w;
    };
    while (f > StretchStep && widest() > width)
        f -= StretchStep;
    return f;
}

} // namespace

void DrawValue(Canvas &canvas, const QString &family, const QString &text, const ValueBox &box, int n,
               double scale, int left, int top)
{
    if (text.isEmpty())
        return;
    const ValueFit &fit = FitValue(family, text, {box.x1, box.x2, box.lineY + ValueSink, box.roomTop}, n);
    // The line's own pixels, less one for the rounding of the text's corner.
    const int width = int(std::floor(scale * (double(box.x2) - double(box.x1)))) - 1;
    canvas.SetFontHeight(CeilPx(scale * CellMm(fit.size)));
    canvas.SetTextStretch(1);
    // A font's pixel sizes may set it a little wider than its measures.
    const double stretch = StretchToFit(canvas, fit.lines, width, fit.stretch);
    double bottom = box.lineY + ValueSink - CellMm(fit.size) * double(fit.lines.size() - 1);
    for (const QString &line : fit.lines) {
        PutValue(canvas, line, box, fit.size, stretch, bottom, scale, left, top);
        bottom += CellMm(fit.size);
    }
    canvas.SetFontHeight(CeilPx(scale * CellMm(n)));
    canvas.SetTextStretch(1);
}

void DrawMakerMark(Canvas &canvas, int left, int top, double scale)
{
    const QString mark = QStringLiteral("Tarvel");
    canvas.SetFontName(QStringLiteral("Arial"));
    canvas.SetFontHeight(30);
    canvas.SetFontColor(Black);
    canvas.SetPenColor(Black);
    const int w = canvas.TextWidth(mark);
    const int x0 = left + CeilPx(scale * FormWidthMm) - w - 40;
    const int y0 = top;
    canvas.TextOut(x0 + 24, y0 + 13, mark);
    canvas.SetPenWidth(1);
    canvas.SetPenStyle(PenStyle::Solid);

    struct P {
        int x, y;
    };
    const auto stroke = [&](std::initializer_list<P> pts) {
        auto it = pts.begin();
        canvas.MoveTo(x0 + it->x, y0 + it->y);
        for (++it; it != pts.end(); ++it)
            canvas.LineTo(x0 + it->x, y0 + it->y);
    };
    stroke({{0, 5}, {20, 5}, {28, 13}, {8, 33}, {-10, 15}, {0, 5}});
    stroke({{20, 5}, {4, 21}, {-4, 21}});
    stroke({{8, 17}, {12, 21}, {20, 21}});
}

bool DrawPaymentForm(Canvas &canvas, const PaymentInput &input, int left, int top, double scale)
{
    static const bool resourceReady = InitLogoResource();
    Q_UNUSED(resourceReady);

    const Sheet s{left, top, scale};

    DrawFrame(canvas, s);
    DrawHeadings(canvas, s);
    DrawHalfLayout(canvas, s, 0);
    DrawHalfLayout(canvas, s, 1);

    // Values.
    const int n = ValueSize(input.sizeText);
    canvas.SetFontName(input.fontName);
    canvas.SetFontColor(Black);
    canvas.SetFontHeight(CeilPx(scale * (n / 2.5)));
    canvas.SetFontStyle(FontStyle::Regular);

    // A malformed amount leaves its boxes blank; everything else is drawn, so
    // the preview still shows the rest while the amount is being typed.
    const AmountCheck amount = SplitAmount(input.values[fields::Amount]);
    for (const Placement &p : Placements(input, amount))
        DrawValue(canvas, input.fontName, p.text, p.box, n, scale, left, top);

    // The logo is read on every call, drawn or not.
    const QImage logo(LogoResource);
    if (input.logo) {
        const int x1 = left + CeilPx(scale * 50.5);
        const int y1 = top + CeilPx(scale * 2.5);
        const int x2 = left + CeilPx(scale * 81);
        const int y2 = top + CeilPx(scale * 8.5);
        // Same corners convention as Rectangle: the far corner is just outside.
        canvas.StretchDraw(QRect(x1, y1, x2 - x1, y2 - y1), logo);
    }

    // Over any value that overhangs into the left column, so that it reads.
    DrawQrCodes(canvas, s, input);

    DrawUnderlines(canvas, s);
    return amount.ok; // the caller tells the user, once its painter has ended
}
