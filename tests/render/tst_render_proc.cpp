// The drawing procedures against a canvas that logs its calls.
#include <QFile>
#include <QtTest>

#include "render/proc.h"
#include "tests/support/recordingcanvas.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the form's drawing procedures on a RecordingCanvas and examines the log: the calls in
// order, their coordinates, and the pen, brush and font in force at each. At scale 1 a millimetre
// is a pixel, so expected positions are the form's millimetres after rounding, up for texts and to
// the nearest for lines. The recording canvas gives text a width of length times height over two,
// which makes centring predictable without real fonts. PenFactor is shared between tests and is
// reset before each one.
const QString ValueFont = QStringLiteral("ValueFont");
const QString AmountMessage = QStringLiteral("Неверный формат суммы");

// The order matters: captionsOncePerHalf_data refers to these texts by index, and stepsInOrder
// takes the first as the start of the halves' layout.
const char *const CaptionTexts[] = {
    "(наименование получателя платежа)",
    "ИНН налогового органа*",
    "и его сокращенное наименование",
    "(Код ОКАТО)",
    "(номер счета получателя платежа)",
    "(наименование банка)",
    "(наименование платежа)",
    "(код бюджетной классификации КБК)",
};
const QString Footnote = QStringLiteral("* или иной государственный орган исполнительной власти");

// A payment whose values are easy to find: row r holds "v<r>" except the
// status, the amount and the date.
PaymentInput Payment(const QString &amount = QStringLiteral("1234,56"))
{
    PaymentInput in;
    for (int r = 0; r < fields::Count; ++r)
        in.values[std::size_t(r)] = QStringLiteral("v%1").arg(r);
    // Unlike the other values, the status is drawn three times: in the box at the top and once in
    // each half.
    in.values[fields::Status] = QStringLiteral("02");
    in.values[fields::Amount] = amount;
    in.values[fields::Date] = QStringLiteral("01.02.2010");
    // A font name that the form's fixed texts do not use, so a logged text can be told to be a
    // value by its font alone.
    in.fontName = ValueFont;
    return in;
}

// Keeps the log together with what DrawPaymentForm returned, since a drawing that returns false
// has still left calls to examine.
struct Drawn {
    RecordingCanvas canvas;
    bool result = false;
};

// Draws into a fresh recording canvas.
std::unique_ptr<Drawn> Draw(PaymentInput in, int left = 0, int top = 0, double scale = 1)
{
    auto d = std::make_unique<Drawn>();
    d->result = DrawPaymentForm(d->canvas, in, left, top, scale);
    return d;
}

// A LineTo record carries four numbers, the start point and then the end point, so the MoveTo
// before it need not be looked up. The lines stay in drawing order.
QList<QLine> Lines(const RecordingCanvas &c)
{
    QList<QLine> out;
    for (const CanvasCall &call : c.ops(QStringLiteral("LineTo")))
        out.append(QLine(call.ints[0], call.ints[1], call.ints[2], call.ints[3]));
    return out;
}

// Keeps the drawing order, so comparing the result with a list checks the number of calls and
// their sequence as well as the points.
QList<QPoint> Places(const QList<CanvasCall> &calls)
{
    QList<QPoint> out;
    for (const CanvasCall &c : calls)
        out.append(c.at());
    return out;
}

// Centre of a text drawn by the recording canvas (width = length * height / 2).
double CentreX(const CanvasCall &c) { return c.ints[0] + double(c.text.size() * c.fontHeight / 2) / 2.0; }

} // namespace

class TestProc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Several tests set another
    // factor, and without the reset their pen widths would leak into the next one. 96 dpi gives
    // factor 1.
    void init() { SetPenFactor(96); }

    void penFactor_data();
    void penFactor();
    void rounding_data();
    void rounding();

    void frameAndDividers();
    void headingsAndDesignation();
    void stepsInOrder();
    void captionsOncePerHalf_data();
    void captionsOncePerHalf();
    void labelsOncePerHalf_data();
    void labelsOncePerHalf();
    void underlines();

    void valuesInBothHalves_data();
    void valuesInBothHalves();
    void valueHeightsAndDrops_data();
    void valueHeightsAndDrops();
    void sizeText_data();
    void sizeText();
    void longValuesCut();

    void splitAmount_data();
    void splitAmount();
    void amountDrawn();
    void emptyAmount();
    void malformedAmount_data();
    void malformedAmount();

    void logo_data();
    void logo();
    void logoPicture();
    void stateLeftBehind();

    void drawCaption_data();
    void drawCaption();
    void drawCaptionOverhangsEqually();
    void makerMark_data();
    void makerMark();
};

void TestProc::penFactor_data()
{
    // Each threshold belongs to the higher step: 1200 gives 6 and 1199 gives 4. Zero and negative
    // resolutions fall to 1, so a pen never gets width 0 from the factor.
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("factor");
    for (auto [dpi, factor] : {std::pair{2400, 6},
                               {1200, 6},
                               {1199, 4},
                               {600, 4},
                               {599, 2},
                               {300, 2},
                               {299, 1},
                               {96, 1},
                               {0, 1},
                               {-5, 1}})
        QTest::addRow("%d dpi", dpi) << dpi << factor;
}

void TestProc::penFactor()
{
    QFETCH(int, dpi);
    QFETCH(int, factor);
    SetPenFactor(dpi);
    QCOMPARE(int(PenFactor), factor);
}

void TestProc::rounding_data()
{
    // Text positions take the ceiling, so 2.4 becomes 3 and -1.5 becomes -1. Line positions go to
    // the nearest pixel with halves to the even one, so 2.5 becomes 2 but 1.5 becomes 2 as well.
    QTest::addColumn<double>("product");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("line");
    QTest::newRow("0.5") << 0.5 << 1 << 0;
    QTest::newRow("1.5") << 1.5 << 2 << 2;
    QTest::newRow("2.5") << 2.5 << 3 << 2;
    QTest::newRow("49.5") << 49.5 << 50 << 50;
    QTest::newRow("50.5") << 50.5 << 51 << 50;
    QTest::newRow("2.4") << 2.4 << 3 << 2;
    QTest::newRow("2.6") << 2.6 << 3 << 3;
    QTest::newRow("whole") << 3.0 << 3 << 3;
    QTest::newRow("-0.5") << -0.5 << 0 << 0;
    QTest::newRow("-1.5") << -1.5 << -1 << -2;
    QTest::newRow("-2.2") << -2.2 << -2 << -2;
    // Converting such a double straight to int is undefined in C++, as it is for NaN. The expected
    // results are the largest int here and 0 for NaN.
    QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max() << std::numeric_limits<int>::max();
    QTest::newRow("nan") << std::nan("") << 0 << 0;
}

void TestProc::rounding()
{
    QFETCH(double, product);
    QFETCH(int, text);
    QFETCH(int, line);
    QCOMPARE(CeilPx(product), text);
    QCOMPARE(LinePx(product), line);
}

void TestProc::frameAndDividers()
{
    // Factor 4 sets the widths apart: the frame's pen stays at 1 while the dividers take twice the
    // factor, 8.
    SetPenFactor(600);
    const auto d = Draw(Payment());
    // value(0) yields a default record when no rectangle was logged, so the comparison fails
    // cleanly instead of reading past the list.
    const CanvasCall rect = d->canvas.ops(QStringLiteral("Rectangle")).value(0);
    QCOMPARE(rect.ints, (QList<int>{0, 0, 180, 144}));
    QCOMPARE(rect.penWidth, 1);
    QCOMPARE(rect.penStyle, PenStyle::Dot);
    QCOMPARE(rect.penColor, QColor(Qt::black));
    // The solid fill is what lets a new drawing cover an old one, and it must come before any text
    // or line or it would wipe them out.
    QCOMPARE(rect.brushStyle, BrushStyle::Solid);
    // The frame's fill is the first thing that marks the canvas.
    for (const QString &op : {u"TextOut"_s, u"LineTo"_s, u"StretchDraw"_s})
        QVERIFY(d->canvas.indexOf(op) > d->canvas.indexOf(QStringLiteral("Rectangle")));
    QCOMPARE(d->canvas.ops(QStringLiteral("Rectangle")).size(), 1);

    const auto lines = d->canvas.ops(QStringLiteral("LineTo"));
    // The dividers are the first two lines of the log. Other tests rely on that when they skip two
    // entries to reach the underlines.
    QCOMPARE(lines[0].ints, (QList<int>{0, 65, 180, 65}));
    QCOMPARE(lines[1].ints, (QList<int>{49, 0, 49, 144})); // 48.8 mm
    for (int i : {0, 1}) {
        QCOMPARE(lines[i].penWidth, 8);
        QCOMPARE(lines[i].penStyle, PenStyle::Solid);
    }

    // The far corner is rounded up, each coordinate on its own.
    const auto scaled = Draw(Payment(), 7, 11, 600 / 25.4);
    QCOMPARE(scaled->canvas.ops(QStringLiteral("Rectangle")).value(0).ints,
             (QList<int>{7, 11, 7 + 4252, 11 + 3402})); // 4251.97, 3401.57
}

void TestProc::headingsAndDesignation()
{
    const auto d = Draw(Payment());
    const struct {
        QString text;
        QList<QPoint> at;
    } bold[] = {
        {QStringLiteral("Извещение"), {{14, 7}}},
        {QStringLiteral("Квитанция"), {{14, 123}}},
        {QStringLiteral("Кассир"), {{18, 54}, {18, 132}}},
    };
    // One heading occurs twice, so each row holds a list of points, the notice's first.
    for (const auto &b : bold) {
        const auto calls = d->canvas.texts(b.text);
        QCOMPARE(Places(calls), b.at);
        for (const CanvasCall &c : calls) {
            QCOMPARE(c.fontHeight, 5); // ceil(1.4 * 2.9)
            QCOMPARE(c.fontStyle, FontStyle::Bold);
            QCOMPARE(c.fontName, QStringLiteral("Times New Roman"));
            QCOMPARE(c.fontColor, QColor(Qt::black));
            // With a clear brush the text does not paint a background over what lies beneath it.
            QCOMPARE(c.brushStyle, BrushStyle::Clear);
        }
    }
    const auto form = d->canvas.texts(QStringLiteral("Форма № ПД-4сб (налог)"));
    QCOMPARE(Places(form), (QList<QPoint>{{140, 0}}));
    QCOMPARE(form[0].fontHeight, 4); // ceil(1.4 * 2.2)
    QCOMPARE(form[0].fontStyle, FontStyle::Italic);
}

void TestProc::stepsInOrder()
{
    const auto d = Draw(Payment());
    const RecordingCanvas &c = d->canvas;
    // Positions in the log, sorted into groups. Comparing the last index of one group with the
    // first of the next proves that the steps do not interleave.
    QList<qsizetype> valueTexts, staticTexts, lines;
    for (qsizetype i = 0; i < c.calls.size(); ++i) {
        const CanvasCall &call = c.calls[i];
        if (call.op == u"TextOut")
            (call.fontName == ValueFont ? valueTexts : staticTexts).append(i);
        else if (call.op == u"LineTo")
            lines.append(i);
    }
    const qsizetype frame = c.indexOf(QStringLiteral("Rectangle"));
    const qsizetype heading = c.indexOf(QStringLiteral("TextOut"), QStringLiteral("Извещение"));
    const qsizetype designation =
        c.indexOf(QStringLiteral("TextOut"), QStringLiteral("Форма № ПД-4сб (налог)"));
    const qsizetype firstCaption = c.indexOf(QStringLiteral("TextOut"), QString::fromUtf8(CaptionTexts[0]));
    const qsizetype logo = c.indexOf(QStringLiteral("StretchDraw"));
    // Two dividers, one line under the status box and twenty underlines for each half: 43.
    QCOMPARE(lines.size(), 2 + 1 + 2 * 20);

    QVERIFY(frame < lines[0] && lines[1] < heading);  // 1: frame and dividers
    QCOMPARE(staticTexts.first(), heading);           // 2: headings, designation
    QVERIFY(designation < firstCaption);              // 3: both halves' layout
    QVERIFY(staticTexts.last() < valueTexts.first()); // 4: values
    QVERIFY(valueTexts.last() < logo);                // 5: logo
    QVERIFY(logo < lines[2]);                         // 6: underlines
    // No setting is changed after the last underline, so the log ends with a line and not with a
    // Set call.
    QCOMPARE(c.calls.last().op, QStringLiteral("LineTo"));

    // The notice's layout comes before the receipt's.
    const auto footnotes = c.texts(Footnote);
    QCOMPARE(footnotes.size(), 2);
    QVERIFY(footnotes[0].at().y() < footnotes[1].at().y());
}

void TestProc::captionsOncePerHalf_data()
{
    // x1 and x2 are the edges in millimetres of the box the caption is centred in; the two y
    // columns are the tops expected in the notice and in the receipt. Row 0 is centred on (50.5 +
    // 131.3) / 2 = 90.9.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("noticeY");
    QTest::addColumn<int>("receiptY");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    // Tops on the band's underline y, rounded up.
    const struct {
        int i, noticeY, receiptY;
        double x1, x2;
    } rows[] = {
        {0, 12, 76, 50.5, 131.3},  {1, 17, 82, 50.5, 88},      {2, 17, 82, 89.5, 133},
        {3, 17, 82, 135.1, 175.5}, {4, 22, 89, 50.5, 109.9},   {5, 22, 89, 114.6, 175.5},
        {6, 33, 103, 50.5, 112},   {7, 33, 103, 114.6, 175.5},
    };
    // The caption doubles as the row name, so each index should appear once.
    for (const auto &r : rows)
        QTest::newRow(CaptionTexts[r.i])
            << QString::fromUtf8(CaptionTexts[r.i]) << r.noticeY << r.receiptY << r.x1 << r.x2;
}

void TestProc::captionsOncePerHalf()
{
    QFETCH(QString, text);
    QFETCH(int, noticeY);
    QFETCH(int, receiptY);
    QFETCH(double, x1);
    QFETCH(double, x2);
    const auto d = Draw(Payment());
    const auto calls = d->canvas.texts(text);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].at().y(), noticeY);
    QCOMPARE(calls[1].at().y(), receiptY);
    for (const CanvasCall &c : calls) {
        QCOMPARE(c.fontHeight, 3); // ceil(1.4 * 1.9)
        QCOMPARE(c.fontStyle, FontStyle::Regular);
        // Both halves use the same columns: only y may differ between the two calls.
        QCOMPARE(c.at().x(), calls[0].at().x());
        // One pixel of tolerance covers the whole-number text width and the rounded left edge.
        QVERIFY2(std::abs(CentreX(c) - (x1 + x2) / 2) <= 1, qPrintable(QString::number(CentreX(c))));
    }
}

void TestProc::labelsOncePerHalf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("notice");
    QTest::addColumn<QPoint>("receipt");
    QTest::addColumn<FontStyle>("style");
    QTest::addColumn<int>("height");
    // Tops 2.86 mm above the band's underlines, rounded up; 50.5 goes up to 51.
    const struct {
        const char *text;
        int x, noticeY, receiptY;
        // Rows that leave the style out are regular; the signature label is the one that names its
        // own.
        FontStyle style = FontStyle::Regular;
    } rows[] = {
        {"КПП:", 134, 9, 73},
        {"БИК:", 51, 25, 93},
        {"Кор./сч.:", 93, 25, 93},
        {"в", 112, 20, 86},
        {"Плательщик (Ф.И.О.):", 51, 36, 107},
        {"Адрес плательщика:", 51, 42, 114},
        {"ИНН плательщика:", 51, 47, 121},
        {"№ л/с плательщика:", 115, 47, 121},
        {"Сумма:", 51, 53, 128},
        {"руб.", 85, 53, 128},
        {"коп.", 99, 53, 128},
        {"Статус плательщика", 139, 5, 5},
        {"Статус:", 130, 53, 128},
        {"Плательщик (подпись):", 51, 58, 135, FontStyle::Bold},
        {"Дата:", 120, 58, 135},
    };
    // One label has equal points for notice and receipt: it is expected twice at (139, 5), the box
    // at the top, and not once per half in different places.
    for (const auto &r : rows)
        QTest::newRow(r.text) << QString::fromUtf8(r.text) << QPoint(r.x, r.noticeY)
                              << QPoint(r.x, r.receiptY) << r.style << 4; // ceil(1.4 * 2.4)
    // Added apart from the table because the loop gives its rows height 4, and the footnote is
    // smaller.
    QTest::newRow("footnote") << Footnote << QPoint(51, 62) << QPoint(51, 138) << FontStyle::Italic << 3;
}

void TestProc::labelsOncePerHalf()
{
    QFETCH(QString, text);
    QFETCH(QPoint, notice);
    QFETCH(QPoint, receipt);
    QFETCH(FontStyle, style);
    QFETCH(int, height);
    const auto d = Draw(Payment());
    const auto calls = d->canvas.texts(text);
    // The list comparison requires exactly two calls, the notice's first. A third copy of a label
    // anywhere would fail.
    QCOMPARE(Places(calls), (QList<QPoint>{notice, receipt}));
    for (const CanvasCall &c : calls) {
        QCOMPARE(c.fontStyle, style);
        QCOMPARE(c.fontHeight, height);
        QCOMPARE(c.fontName, QStringLiteral("Times New Roman"));
    }
}

void TestProc::underlines()
{
    // Factor 2 tells the underlines, one factor wide, from the dividers, which would be 4.
    SetPenFactor(300);
    const auto d = Draw(Payment());
    // Skips the two dividers, which frameAndDividers checks.
    const QList<QLine> lines = Lines(d->canvas).mid(2);
    // Nearest pixel, a half to the even one: 50.5 -> 50, 89.5 -> 90, 38.5 -> 38.
    const QList<QLine> half[2] = {
        {
            {50, 11, 131, 11},  {141, 11, 176, 11}, {50, 17, 88, 17},   {90, 17, 133, 17},
            {135, 17, 176, 17}, {50, 22, 110, 22},  {115, 22, 176, 22}, {58, 28, 92, 28},
            {104, 28, 176, 28}, {50, 33, 112, 33},  {115, 33, 176, 33}, {80, 38, 176, 38},
            {77, 44, 176, 44},  {76, 50, 114, 50},  {140, 50, 176, 50}, {61, 55, 83, 55},
            {92, 55, 98, 55},   {140, 55, 155, 55}, {83, 60, 118, 60},  {128, 60, 176, 60},
        },
        {
            {50, 75, 131, 75},
            {141, 75, 176, 75},
            {50, 82, 88, 82},
            {90, 82, 133, 82},
            {135, 82, 176, 82},
            {50, 88, 110, 88},
            {115, 88, 176, 88},
            {58, 96, 92, 96},
            {104, 96, 176, 96},
            {50, 103, 112, 103},
            {115, 103, 176, 103},
            {80, 110, 176, 110},
            {77, 117, 176, 117},
            {76, 124, 114, 124},
            {140, 124, 176, 124},
            // Roubles and kopecks 1 mm below the status line.
            {61, 131, 83, 131},
            {92, 131, 98, 131},
            {140, 130, 155, 130},
            {83, 137, 118, 137},
            {128, 137, 176, 137},
        },
    };
    // The status box's line comes before either half. Its ends, 165.5 and 175.5, are both halves
    // that round to the even pixel, 166 and 176.
    QCOMPARE(lines, QList<QLine>{QLine(166, 7, 176, 7)} + half[0] + half[1]);
    for (const CanvasCall &c : d->canvas.ops(QStringLiteral("LineTo")).mid(2)) {
        QCOMPARE(c.penWidth, 2);
        QCOMPARE(c.penStyle, PenStyle::Solid);
    }
}

void TestProc::valuesInBothHalves_data()
{
    // Tops and heights are pairs, the notice's value first and the receipt's second, because a
    // value may be set smaller in one half only.
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<QList<int>>("tops");
    QTest::addColumn<QList<int>>("heights");
    // Size 10 at scale 1: the cell's top 3.6 mm above the band, rounded up.
    // Under the notice's captions of band 2 the digits of the test's font
    // (the font configuration's stand-in for an unknown name) would reach
    // into the caption: those values are set smaller, their cells ending
    // where a size-10 cell ends.
    const struct {
        const char *value;
        double x1, x2;
        QList<int> tops;
        QList<int> heights = {4, 4};
    } rows[] = {
        {"v0", 50.5, 131.3, {8, 72}},
        {"v1", 141.1, 175.5, {8, 72}},
        {"v2", 50.5, 88, {14, 79}},
        {"v3", 89.5, 133, {14, 79}},
        {"v4", 135.1, 175.5, {14, 79}},
        {"v5", 50.5, 109.9, {20, 85}, {3, 4}},
        {"v6", 114.6, 175.5, {20, 85}, {3, 4}},
        {"v7", 58, 91.8, {25, 93}},
        {"v8", 104.5, 175.5, {25, 93}},
        {"v9", 50.5, 112, {30, 100}},
        {"v10", 114.6, 175.5, {30, 100}},
        {"v11", 79.5, 175.5, {35, 106}},
        {"v12", 77, 175.5, {41, 114}},
        {"v13", 75.5, 114, {46, 120}},
        {"v14", 139.5, 175.5, {46, 120}},
        {"1234", 61, 83, {52, 127}},
        {"56", 91.5, 98, {52, 127}},
        {"01.02.2010", 128, 175.5, {57, 134}},
    };
    // "1234" and "56" are the split amount. The status is not in this table: it is drawn three
    // times, and valueHeightsAndDrops places it.
    for (const auto &r : rows)
        QTest::newRow(r.value) << QString::fromUtf8(r.value) << r.x1 << r.x2 << r.tops << r.heights;
}

void TestProc::valuesInBothHalves()
{
    QFETCH(QString, value);
    QFETCH(double, x1);
    QFETCH(double, x2);
    QFETCH(QList<int>, tops);
    QFETCH(QList<int>, heights);
    const auto d = Draw(Payment());
    QVERIFY(d->result);
    const auto calls = d->canvas.texts(value);
    QCOMPARE(calls.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // For the date in the notice, the line at 60.5 less 3.6 gives 56.9, which rounds up to 57.
        QCOMPARE(calls[i].at().y(), tops[i]);
        QCOMPARE(calls[i].fontName, ValueFont);
        QCOMPARE(calls[i].fontHeight, heights[i]);
        QCOMPARE(calls[i].fontStyle, FontStyle::Regular);
        QVERIFY(std::abs(CentreX(calls[i]) - (x1 + x2) / 2) <= 1);
    }
}

void TestProc::valueHeightsAndDrops_data()
{
    // Size 8 at scale 3 is 9.6 pixels, rounded up to 10. Its smaller drop lowers a top by 0.8 mm,
    // or 2.4 pixels, hence 11 against 13 for the status.
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<int>>("recipientTops");
    QTest::addColumn<QList<int>>("statusTops");
    // Scale 3. Size 10: 4 mm cells, tops 3.6 mm above the line; size 8: 3.2 mm and 2.8 mm.
    // Under the logo a size-10 recipient would reach within a hairline of
    // it: the notice's is set at size 8, its cell ending where size 10's does.
    QTest::newRow("10") << u"10"_s << 12 << QList<int>{26, 216} << QList<int>{11, 155, 380};
    QTest::newRow("8") << u"8"_s << 10 << QList<int>{26, 218} << QList<int>{13, 157, 382};
}

void TestProc::valueHeightsAndDrops()
{
    QFETCH(QString, size);
    QFETCH(int, height);
    QFETCH(QList<int>, recipientTops);
    QFETCH(QList<int>, statusTops);
    PaymentInput in = Payment();
    in.sizeText = size;
    const auto d = Draw(in, 0, 0, 3);
    const auto recipient = d->canvas.texts(QStringLiteral("v0"));
    QCOMPARE(recipient.size(), 2);
    QCOMPARE(recipient[0].at().y(), recipientTops[0]);
    QCOMPARE(recipient[1].at().y(), recipientTops[1]);
    // Only the receipt's value is checked for the full height, as the logo above the notice's
    // forces that one smaller.
    QCOMPARE(recipient[1].fontHeight, height);

    // The status: in the box at the top, then after "Статус:" in each half.
    const auto status = d->canvas.texts(QStringLiteral("02"));
    QCOMPARE(status.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(status[i].at().y(), statusTops[i]);
    // Box edges are in millimetres, so the centre is multiplied by the scale: 3 * 170.5 = 511.5.
    QVERIFY(std::abs(CentreX(status[0]) - 3 * (165.5 + 175.5) / 2) <= 1);
    QVERIFY(std::abs(CentreX(status[1]) - 3 * (140 + 155) / 2) <= 1);
}

void TestProc::sizeText_data()
{
    // A size unit is 0.4 mm, which at scale 2.5 is exactly one pixel. One or two ASCII digits with
    // a value above zero count as a size.
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("height"); // at scale 2.5 the height in pixels is the size
    QTest::newRow("8") << u"8"_s << 8;
    QTest::newRow("99") << u"99"_s << 99;
    QTest::newRow("leading zero") << u"05"_s << 5;
    QTest::newRow("1") << u"1"_s << 1;
    // Anything the box cannot hold as a size draws at the default 10.
    QTest::newRow("empty") << QString() << 10;
    QTest::newRow("blanks") << u"  "_s << 10;
    QTest::newRow("letters") << u"ab"_s << 10;
    QTest::newRow("digit and letter") << u"1x"_s << 10;
    QTest::newRow("zero") << u"0"_s << 10;
    QTest::newRow("zeros") << u"00"_s << 10;
    QTest::newRow("minus") << u"-5"_s << 10;
    // A general number parser would accept a plus sign, so the text has to be checked digit by
    // digit and not merely converted.
    QTest::newRow("plus") << u"+5"_s << 10;
    QTest::newRow("padded") << u" 9"_s << 10;
    QTest::newRow("three digits") << u"100"_s << 10;
    // QChar counts this as a digit too, yet it must not be read as 5.
    QTest::newRow("arabic-indic digit") << u"٥"_s << 10;
}

void TestProc::sizeText()
{
    QFETCH(QString, size);
    QFETCH(int, height);
    PaymentInput in = Payment();
    in.sizeText = size;
    const auto d = Draw(in, 0, 0, 2.5);
    QVERIFY(d->result);
    // The values' font is set for the size read; a size larger than a box's
    // room draws that value smaller (see valuesKeepToTheirBoxes).
    const qsizetype font = d->canvas.indexOf(QStringLiteral("SetFontName"), ValueFont);
    QVERIFY(font >= 0);
    // Depends on the order of the renderer's calls: the height is set two calls after the font
    // name. Another setting put between them would break this lookup without changing the drawing.
    QCOMPARE(d->canvas.calls.value(font + 2).op, QStringLiteral("SetFontHeight"));
    QCOMPARE(d->canvas.calls.value(font + 2).fontHeight, height);
    // The drop follows the size used: the cell ends 0.4 mm (1 pixel) under the line.
    const auto date = d->canvas.texts(QStringLiteral("01.02.2010"));
    QCOMPARE(date.size(), 2);
    // Larger sizes may be shrunk to fit the box, so neither their drawn height nor their top
    // follows from the size alone.
    if (height <= 10) {
        QCOMPARE(date[0].fontHeight, height);
        // At size 8 the drop is 3.2 - 0.4 = 2.8 mm, so the top is 57.7 * 2.5 = 144.25, rounded up
        // to 145. The detour through float matters because rounding up turns a tiny excess over a
        // whole number into another pixel.
        QCOMPARE(date[0].at().y(), CeilPx(2.5 * double(float(60.5 - (height / 2.5 - 0.4)))));
    }
    // All 43 lines are there whatever the size text holds: a bad size affects the values, not the
    // form.
    QCOMPARE(d->canvas.ops(QStringLiteral("LineTo")).size(), 43);
}

void TestProc::longValuesCut()
{
    PaymentInput in = Payment();
    // Values are cut to 255 characters, so 45 of these are dropped.
    in.values[fields::Recipient] = QString(300, u'x');
    // 254 characters, then one outside the BMP: the pair stays whole.
    in.values[fields::Payer] = QString(254, u'y') + QStringLiteral("😀") + QStringLiteral("zzz");
    // The roubles are cut like any other value, but only after the split; cutting the whole text
    // first would lose the comma and the kopecks.
    in.values[fields::Amount] = QString(300, u'7') + QStringLiteral(",5");
    const auto d = Draw(in);
    QVERIFY(d->result);
    QCOMPARE(d->canvas.texts(QString(255, u'x')).size(), 2);
    // The emoji takes two UTF-16 units, 256 with the letters before it. A cut at 255 units would
    // leave half a pair.
    QCOMPARE(d->canvas.texts(QString(254, u'y') + QStringLiteral("😀")).size(), 2);
    // An amount of any length is split as text and drawn.
    QCOMPARE(d->canvas.texts(QString(255, u'7')).size(), 2);
    QCOMPARE(d->canvas.texts(QStringLiteral("50")).size(), 2);
}

void TestProc::splitAmount_data()
{
    // A missing side of the comma reads as zero, one decimal digit means tens of kopecks, so "5"
    // becomes "50", and leading zeros of the roubles go until one digit is left.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("roubles");
    QTest::addColumn<QString>("kopecks");
    const char *const rows[][3] = {
        {"1234", "1234", "00"},
        {"1234,5", "1234", "50"},
        {"1234,50", "1234", "50"},
        {"1234,05", "1234", "05"},
        {"0,99", "0", "99"},
        {",5", "0", "50"},
        {"12,", "12", "00"},
        {",", "0", "00"},
        {"007,10", "7", "10"},
        {"123456,78", "123456", "78"},
        {"000", "0", "00"},
        {"0,00", "0", "00"},
        // Far beyond a 64-bit integer: still split, nothing overflows.
        {"123456789012345678901234567890,01", "123456789012345678901234567890", "01"},
        {"0000000000000000000000000000001", "1", "00"},
    };
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]) << QString::fromUtf8(r[2]);
}

void TestProc::splitAmount()
{
    QFETCH(QString, amount);
    QFETCH(QString, roubles);
    QFETCH(QString, kopecks);
    const AmountCheck c = SplitAmount(amount);
    QVERIFY(c.ok);
    // Must come before the parts are read: a failed QVERIFY returns from the test, so the lines
    // below never dereference an empty result.
    QVERIFY(c.parts);
    QCOMPARE(c.parts->roubles, roubles);
    QCOMPARE(c.parts->kopecks, kopecks);
}

void TestProc::amountDrawn()
{
    // Leading zeros and a single decimal digit, so the drawn texts "7" and "50" show that the
    // split parts are printed and not the raw input.
    const auto d = Draw(Payment(u"007,5"_s));
    QVERIFY(d->result);
    const auto roubles = d->canvas.texts(QStringLiteral("7"));
    const auto kopecks = d->canvas.texts(QStringLiteral("50"));
    QCOMPARE(roubles.size(), 2);
    QCOMPARE(kopecks.size(), 2);
    // Texts on the 75 mm step (130 - 3.6 in the receipt), lines on 76.
    QCOMPARE(roubles[0].at().y(), 52);
    QCOMPARE(roubles[1].at().y(), 127);
    QCOMPARE(kopecks[1].at().y(), 127);
    // Roubles are centred in 61..83 and kopecks in 91.5..98, which gives 72 and 94.75.
    QVERIFY(std::abs(CentreX(roubles[0]) - 72) <= 1);
    QVERIFY(std::abs(CentreX(kopecks[0]) - 94.75) <= 1);
}

void TestProc::emptyAmount()
{
    const AmountCheck c = SplitAmount(QString());
    QVERIFY(c.ok);
    // Success without parts is a result of its own: nothing entered, so nothing to print. A lone
    // comma differs, as it splits into "0" and "00".
    QVERIFY(!c.parts);

    const auto d = Draw(Payment(QString()));
    QVERIFY(d->result);
    // An empty amount must not appear as zeros.
    QCOMPARE(d->canvas.texts(QStringLiteral("00")).size(), 0);
    QCOMPARE(d->canvas.texts(QStringLiteral("0")).size(), 0);
    QCOMPARE(d->canvas.texts(QStringLiteral("02")).size(), 3);
    QCOMPARE(d->canvas.texts(QStringLiteral("01.02.2010")).size(), 2);
    // Payment() does not touch the logo flag, so one picture here also shows that the logo is on
    // by default.
    QCOMPARE(d->canvas.ops(QStringLiteral("StretchDraw")).size(), 1);
    QCOMPARE(d->canvas.ops(QStringLiteral("LineTo")).size(), 43);
}

void TestProc::malformedAmount_data()
{
    // The comma is the one separator accepted, at most once and with no more than two digits after
    // it. Signs, blanks and letters are refused.
    QTest::addColumn<QString>("amount");
    // Three digits or more after the comma: no kopecks to print, and
    // "12,000" may mean twelve thousand.
    for (const char *a : {"1.5", "-5", "1,2,3", ",,", " ", "a", "12 345", "5р", "1,5a", "12,345", "12,3456",
                          "12,000", "12,500", "0,000"})
        QTest::newRow(a) << QString::fromUtf8(a);
    // Both this and the next digit satisfy QChar's isDigit, so accepting them would put characters
    // other than 0 to 9 on the form.
    QTest::newRow("fullwidth digit") << u"１"_s;
    QTest::newRow("arabic-indic digit") << u"٣"_s;
}

void TestProc::malformedAmount()
{
    QFETCH(QString, amount);
    QVERIFY(!SplitAmount(amount).ok);

    SetPenFactor(300);
    const auto d = Draw(Payment(amount));
    // False reports the bad amount; it does not mean that drawing stopped.
    QVERIFY(!d->result);
    // Everything but the amount, as an empty amount draws it: the rest of a
    // payment stays in view while its amount is being typed.
    const auto blank = Draw(Payment(QString()));
    const QList<CanvasCall> &calls = d->canvas.calls;
    // Equal lengths first, or the loop could read past the end of the shorter log.
    QCOMPARE(calls.size(), blank->canvas.calls.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        // Operation, numbers and text are compared entry by entry, so the order of drawing has to
        // agree too.
        QCOMPARE(calls[i].op, blank->canvas.calls[i].op);
        QCOMPARE(calls[i].ints, blank->canvas.calls[i].ints);
        QCOMPARE(calls[i].text, blank->canvas.calls[i].text);
    }
    QCOMPARE(d->canvas.texts(QStringLiteral("01.02.2010")).size(), 2);
    QCOMPARE(d->canvas.texts(QStringLiteral("v11")).size(), 2);
}

void TestProc::logo_data()
{
    QTest::addColumn<bool>("logo");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestProc::logo()
{
    QFETCH(bool, logo);
    PaymentInput in = Payment();
    in.logo = logo;
    const auto d = Draw(in, 7, 9, 2);
    const auto draws = d->canvas.ops(QStringLiteral("StretchDraw"));
    if (!logo) {
        QVERIFY(draws.isEmpty());
        return;
    }
    // The record holds the target's two corners and then the picture's own size. At scale 2 the
    // left edge is 50.5 * 2 = 101 from the offset 7, and 300 by 63 means that no part of the
    // picture is cut away.
    QCOMPARE(draws.size(), 1);
    // (50.5, 2.5) to (81, 8.5) mm; the picture whole.
    QCOMPARE(draws[0].ints, (QList<int>{7 + 101, 9 + 5, 7 + 162, 9 + 17, 300, 63}));
}

void TestProc::logoPicture()
{
    Draw(Payment()); // the renderer makes its picture available
    const QImage logo(QStringLiteral(":/SB"));
    QCOMPARE(logo.size(), QSize(300, 63));
    // A count of 0 would mean a picture without a palette; up to 16 entries fit four bits per
    // pixel.
    QVERIFY(logo.colorCount() > 0 && logo.colorCount() <= 16);

    QFile f(QStringLiteral(PD4SB_LOGO_FILE));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // 54 bytes cover the BMP file header of 14 and the information header of 40, where the fields
    // read below lie.
    const QByteArray head = f.read(54);
    QCOMPARE(head.left(2), QByteArray("BM"));
    // BMP fields are little-endian. The quint8 casts stop a byte of 0x80 or more from being
    // sign-extended where char is signed, which would spoil the combined value.
    const auto u16 = [&](int at) { return quint8(head[at]) | quint8(head[at + 1]) << 8; };
    QCOMPARE(u16(28), 4); // bits per pixel
    QCOMPARE(u16(30), 0); // BI_RGB: uncompressed
}

void TestProc::stateLeftBehind()
{
    SetPenFactor(600);
    PaymentInput in = Payment();
    // At scale 2.5 this is 12 pixels. The font must end at that height even if some value was set
    // smaller to fit its box.
    in.sizeText = u"12"_s;
    const auto d = Draw(in, 0, 0, 2.5);
    const CanvasCall &s = d->canvas.state();
    QCOMPARE(s.penColor, QColor(Qt::black));
    // The underlines are drawn last, so their width, one pen factor, is what remains.
    QCOMPARE(s.penWidth, 4);
    QCOMPARE(s.penStyle, PenStyle::Solid);
    QCOMPARE(s.brushStyle, BrushStyle::Clear);
    QCOMPARE(s.fontName, ValueFont);
    QCOMPARE(s.fontColor, QColor(Qt::black));
    QCOMPARE(s.fontHeight, 12);
    QCOMPARE(s.fontStyle, FontStyle::Regular);
    // The renderer leaves the brush colour to the caller.
    QCOMPARE(d->canvas.ops(QStringLiteral("SetBrushColor")).size(), 0);
}

void TestProc::drawCaption_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<float>("y2");
    QTest::addColumn<QList<QPoint>>("drawn");
    // "abcd" at height 10 is 20 x 10; box 10..50 x 20..40 mm at scale 2, offsets (3, 4).
    QTest::newRow("h") << u"h"_s << 40.f << QList<QPoint>{{53, 44}};
    // Centred down only: the scaled box is 40 high and the text 10, so the top is 40 + 15 + 4 =
    // 59, while x stays at the left edge, 20 + 3 = 23.
    QTest::newRow("v") << u"v"_s << 40.f << QList<QPoint>{{23, 59}};
    QTest::newRow("hv") << u"hv"_s << 40.f << QList<QPoint>{{53, 59}};
    // The height difference counts by its absolute value.
    QTest::newRow("hv, y2 above y1") << u"hv"_s << 0.f << QList<QPoint>{{53, 69}};
    // The mode is matched whole and by case: "vh" is not "hv", and a blank on either side is
    // enough to draw nothing.
    for (const char *m : {"H", "V", "HV", "Hv", "vh", "", " h", "h "})
        QTest::addRow("'%s' draws nothing", m) << QString::fromUtf8(m) << 40.f << QList<QPoint>{};
}

void TestProc::drawCaption()
{
    QFETCH(QString, mode);
    QFETCH(float, y2);
    QFETCH(QList<QPoint>, drawn);
    RecordingCanvas c;
    c.SetFontHeight(10);
    c.SetBrushStyle(BrushStyle::Clear);
    // Marks the end of the set-up calls, so the check below looks only at what DrawCaption itself
    // did.
    const qsizetype before = c.calls.size();
    DrawCaption(c, u"abcd"_s, mode, 10, 50, 20, y2, 2, 3, 4);
    // With y2 = 0 the box height is -40; less the text's 10 that is -50, whose absolute half, 25,
    // puts the top at 40 + 25 + 4 = 69.
    QCOMPARE(Places(c.ops(QStringLiteral("TextOut"))), drawn);
    // It changes no setting of the canvas.
    for (qsizetype i = before; i < c.calls.size(); ++i)
        QVERIFY(!c.calls[i].op.startsWith(u"Set"));
}

void TestProc::drawCaptionOverhangsEqually()
{
    RecordingCanvas c;
    c.SetFontHeight(10);
    const QString text(9, u'w'); // 45 pixels in a box of 10
    DrawCaption(c, text, u"h"_s, 10, 20, 0, 0, 1, 0, 0);
    // The box is 35 pixels too narrow, so the left edge falls near 10 - 17.5 = -7.5. Unlike the
    // vertical gap, this one must keep its sign, or the text would start at 27.5, right of the
    // box.
    const int x = c.ops(QStringLiteral("TextOut")).value(0).at().x();
    const int overLeft = 10 - x;
    const int overRight = x + 45 - 20;
    QVERIFY(overLeft > 0 && overRight > 0);
    // 35 is odd, so the two sides can be no closer than 17 and 18.
    QVERIFY(std::abs(overLeft - overRight) <= 1);
}

void TestProc::makerMark_data()
{
    // The offset is 5 mm in pixels, rounded up: at 96 dpi that is 18.9, so 19.
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("offset");
    QTest::newRow("96 dpi") << 96 / 25.4 << 19;
    QTest::newRow("300 dpi") << 300 / 25.4 << 60;
    QTest::newRow("600 dpi") << 600 / 25.4 << 119;
    QTest::newRow("1200 dpi") << 1200 / 25.4 << 237;
}

void TestProc::makerMark()
{
    QFETCH(double, scale);
    QFETCH(int, offset);
    RecordingCanvas c;
    // Starts from a pen the mark must not use. The checks for a solid one-pixel pen at the end
    // pass only if DrawMakerMark sets its own.
    c.SetPenWidth(8);
    c.SetPenStyle(PenStyle::Dot);
    DrawMakerMark(c, offset, offset, scale);

    const auto text = c.texts(QStringLiteral("Tarvel"));
    QCOMPARE(text.size(), 1);
    QCOMPARE(text[0].fontName, QStringLiteral("Arial"));
    QCOMPARE(text[0].fontHeight, 30);
    QCOMPARE(text[0].fontColor, QColor(Qt::black));
    // Six letters at height 30 are 90 pixels wide. The height is the same in every row, so the
    // mark keeps its pixel size while the page grows with the resolution.
    const int w = 6 * 30 / 2;
    const int right = offset + CeilPx(scale * 180);
    // The text ends 16 pixels short of the frame's right edge.
    QCOMPARE(text[0].at(), QPoint(right - 16 - w, offset + 13));

    // The strokes are placed from the right edge like the text, 24 pixels to the left of it. At 96
    // dpi the edge is 19 + 681 = 700, the text starts at 594 and the origin is at 570.
    const QPoint origin(right - w - 40, offset);
    QList<QLine> relative;
    // Moving each line back by the origin lets one list of strokes serve all resolutions.
    for (const QLine &l : Lines(c))
        relative.append(l.translated(-origin));
    // The first five strokes close an outline that ends where it began, at (0, 5). The other four
    // form two open lines of two strokes each.
    const QList<QLine> strokes = {
        {0, 5, 20, 5},  {20, 5, 28, 13}, {28, 13, 8, 33}, {8, 33, -10, 15}, {-10, 15, 0, 5},
        {20, 5, 4, 21}, {4, 21, -4, 21}, {8, 17, 12, 21}, {12, 21, 20, 21},
    };
    QCOMPARE(relative, strokes);
    for (const CanvasCall &l : c.ops(QStringLiteral("LineTo"))) {
        QCOMPARE(l.penWidth, 1);
        QCOMPARE(l.penStyle, PenStyle::Solid);
        QCOMPARE(l.penColor, QColor(Qt::black));
    }
}

QTEST_MAIN(TestProc)
#include "tst_render_proc.moc"
