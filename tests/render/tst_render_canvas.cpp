// The canvas on a real QPainter: pixels on a QImage, metrics on a PDF page.
#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#include "render/proc.h"
#include "render/qpaintercanvas.h"

using namespace Qt::StringLiterals;

namespace {

// Draws through QPainterCanvas onto small images and reads single pixels back, so edges, fills and
// text placement are judged by the picture and not by the calls made. Where pixels are read, the
// painter has already gone out of scope, which finishes the drawing first. Text metrics are
// compared with QFontMetrics bound to the same device, an image or a PDF writer. The last two
// tests send the whole payment form through the canvas: once with degenerate sizes, once drawn
// over an earlier form.
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

// Rows of the image that hold a pixel other than `background`, as [first, last].
std::pair<int, int> InkRows(const QImage &img, QRgb background)
{
    // -1 stands for no ink yet. An image of background alone returns {-1, -1}, so a caller that
    // tests the first row against a coordinate fails on a blank picture.
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != background) {
                if (first < 0)
                    first = y;
                // Overwritten at each row with ink, so the lowest one remains at the end. The
                // break leaves only the inner loop: one pixel is enough to count a row.
                last = y;
                break;
            }
    return {first, last};
}

// Tags each value with its row number, so two payments with different tags differ in every field.
// The amount is written after the loop because a tagged text would not parse as an amount.
PaymentInput Filled(const QString &tag, const QString &amount, bool logo)
{
    PaymentInput in;
    for (int r = 0; r < fields::Count; ++r)
        in.values[std::size_t(r)] = tag + QString::number(r);
    in.values[fields::Amount] = amount;
    in.logo = logo;
    return in;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test named before the suffix, which then runs once for each row.
class TestCanvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellHeight_data();
    void cellHeight();
    void textSitsInItsCell_data();
    void textSitsInItsCell();
    void textWithoutBackground();
    void rectangleLikeGdi();
    void linesCrisp();
    void stretchDraw();
    void oddInputWithoutWarnings();
    void secondDrawingReplacesFirst();
};

void TestCanvas::cellHeight_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<FontStyle>("style");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dpi"); // 0: a QImage
    const char *const families[] = {"Arial", "Times New Roman", "DejaVu Sans", "Liberation Mono"};
    // Four families, seven heights and two devices give 56 rows. Family, height and device all go
    // into the row name, so a failure names its exact case.
    for (const char *f : families)
        for (int h : {4, 5, 13, 24, 40, 95, 301})
            for (int dpi : {0, 600})
                QTest::addRow("%s %d px %s", f, h, dpi ? "pdf" : "image")
                    << QString::fromLatin1(f) << FontStyle::Regular << h << dpi;
    for (int h : {8, 29, 71})
        QTest::addRow("bold %d", h) << u"Times New Roman"_s << FontStyle::Bold << h << 0;
    for (int h : {8, 29, 71})
        QTest::addRow("italic %d", h) << u"Times New Roman"_s << FontStyle::Italic << h << 0;
}

void TestCanvas::cellHeight()
{
    QFETCH(QString, family);
    QFETCH(FontStyle, style);
    QFETCH(int, height);
    QFETCH(int, dpi);
    QImage img(8, 8, QImage::Format_RGB32);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    // The writer is constructed for image rows too, where dpi is 0; the lower bound of 1 keeps its
    // resolution positive.
    pdf.setResolution(std::max(dpi, 1));
    // The cast gives both branches of the conditional a common type, as QPdfWriter and QImage
    // pointers do not convert to each other.
    QPaintDevice *device = dpi ? static_cast<QPaintDevice *>(&pdf) : &img;

    QPainter p(device);
    QPainterCanvas c(p);
    c.SetFontName(family);
    c.SetFontStyle(style);
    c.SetFontHeight(height);
    // Ascent and descent are whole pixels each, so some heights lie between
    // two font sizes: within a pixel, never further.
    const int got = c.TextHeight(u"Ag"_s);
    // A requested height of 13 passes with 12, 13 or 14.
    QVERIFY2(std::abs(got - height) <= 1, qPrintable(QString::number(got)));
    // Asks for the font with the arguments the canvas was given, and measures it on the same
    // device, since metrics depend on the device's resolution.
    const QFont f = QPainterCanvas::CellFont(family, style, height, device);
    const QFontMetrics fm(f, device);
    // This must match exactly: the tolerance above is for the requested height alone. Leading is
    // not part of the cell.
    QCOMPARE(fm.ascent() + fm.descent(), got);
    QCOMPARE(f.bold(), style == FontStyle::Bold);
    QCOMPARE(f.italic(), style == FontStyle::Italic);
    QCOMPARE(c.TextWidth(u"Ag"_s), fm.horizontalAdvance(u"Ag"_s));
    p.end();
}

void TestCanvas::textSitsInItsCell_data()
{
    QTest::addColumn<int>("height");
    for (int h : {12, 30, 64})
        QTest::addRow("%d", h) << h;
}

void TestCanvas::textSitsInItsCell()
{
    QFETCH(int, height);
    QImage img(400, 200, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and InkRows counts whatever differs from this exact
    // colour.
    img.fill(White);
    {
        QPainter p(&img);
        QPainterCanvas c(p);
        c.SetBrushStyle(BrushStyle::Clear);
        c.SetFontName(u"Arial"_s);
        c.SetFontColor(Qt::black);
        c.SetFontHeight(height);
        // The capitals set the first inked row and the tails of g, j and y the last, so one string
        // shows both ends of the cell.
        c.TextOut(20, 50, u"HXgjy"_s);
    }
    const auto [top, bottom] = InkRows(img, White);
    // The cell's top-left corner is the given point: capitals start below it,
    // descenders end inside the cell.
    QVERIFY2(top >= 50 && top < 50 + height / 3, qPrintable(QString::number(top)));
    // For height 30 the first row must be in 50..59 and the last in 71..80. The cell itself is
    // rows 50..79; the extra row allows for a cell one pixel higher than asked.
    QVERIFY2(bottom < 50 + height + 1 && bottom > 50 + height * 2 / 3, qPrintable(QString::number(bottom)));
}

void TestCanvas::textWithoutBackground()
{
    QImage img(200, 60, QImage::Format_RGB32);
    const QRgb blue = qRgb(0, 0, 255);
    img.fill(blue);
    {
        QPainter p(&img);
        QPainterCanvas c(p);
        // Red would show if the text's cell were filled: the clear brush set next has to win over
        // the colour.
        c.SetBrushColor(Qt::red);
        c.SetBrushStyle(BrushStyle::Clear);
        c.SetFontName(u"Arial"_s);
        c.SetFontColor(Qt::black);
        c.SetFontHeight(30);
        c.TextOut(5, 5, u"Квитанция"_s);
    }
    bool ink = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor px = img.pixelColor(x, y);
            // Smoothed glyph edges mix black with blue, which leaves red and green at 0. A filled
            // cell, red or white, would raise one of them.
            QVERIFY2(px.red() == 0 && px.green() == 0, "only the font colour over the blue");
            ink = ink || px.rgb() == Black;
        }
    // Without a fully black pixel somewhere, an image with no text at all would pass the loop
    // above.
    QVERIFY(ink);
}

void TestCanvas::rectangleLikeGdi()
{
    const QRgb fill = qRgb(0, 200, 0);
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(White);
    {
        QPainter p(&img);
        QPainterCanvas c(p);
        c.SetPenColor(Qt::black);
        c.SetPenWidth(1);
        c.SetPenStyle(PenStyle::Solid);
        c.SetBrushColor(QColor(fill));
        c.SetBrushStyle(BrushStyle::Solid);
        // The second corner is exclusive: x2 = 10 and y2 = 8 put the last outlined column at 9 and
        // the last row at 7.
        c.Rectangle(2, 3, 10, 8);
        c.SetBrushStyle(BrushStyle::Clear);
        c.Rectangle(12, 12, 18, 18);
    }
    // Outline on x 2..9 and y 3..7, the inside filled, nothing beyond.
    for (int x = 2; x <= 9; ++x) {
        QCOMPARE(img.pixel(x, 3), Black);
        QCOMPARE(img.pixel(x, 7), Black);
    }
    for (int y = 3; y <= 7; ++y) {
        QCOMPARE(img.pixel(2, y), Black);
        QCOMPARE(img.pixel(9, y), Black);
    }
    for (int y = 4; y <= 6; ++y)
        for (int x = 3; x <= 8; ++x)
            QCOMPARE(img.pixel(x, y), fill);
    // Checks the ring one pixel outside the outline, corners included. Column 10 and row 8 are the
    // very x2 and y2 passed in, so an inclusive far edge would fail here.
    for (int y = 2; y <= 8; ++y) {
        QCOMPARE(img.pixel(1, y), White);
        QCOMPARE(img.pixel(10, y), White);
    }
    for (int x = 1; x <= 10; ++x) {
        QCOMPARE(img.pixel(x, 2), White);
        QCOMPARE(img.pixel(x, 8), White);
    }
    // Clear brush: outline only.
    QCOMPARE(img.pixel(12, 12), Black);
    QCOMPARE(img.pixel(17, 17), Black);
    // The green brush colour is still set from the first rectangle; the clear style alone keeps
    // the inside white.
    QCOMPARE(img.pixel(15, 15), White);
    QCOMPARE(img.pixel(18, 18), White);
}

void TestCanvas::linesCrisp()
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(White);
    {
        QPainter p(&img);
        QPainterCanvas c(p);
        c.SetPenColor(Qt::black);
        c.SetPenStyle(PenStyle::Solid);
        c.SetPenWidth(1);
        c.MoveTo(5, 10);
        c.LineTo(30, 10);
        c.LineTo(30, 35); // from where the last line ended
        c.SetPenWidth(2);
        c.MoveTo(5, 20);
        c.LineTo(25, 20);
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            QVERIFY2(img.pixel(x, y) == White || img.pixel(x, y) == Black, "no grey edge pixels");
    // Stops at x = 29. The pixel at (30, 10), where the second line begins, is left out of both
    // loops.
    for (int x = 5; x < 30; ++x)
        QCOMPARE(img.pixel(x, 10), Black);
    QCOMPARE(img.pixel(15, 9), White);
    QCOMPARE(img.pixel(15, 11), White);
    for (int y = 11; y < 35; ++y)
        QCOMPARE(img.pixel(30, y), Black);
    // Counts black rows around y = 20 without saying on which side of it the second row lies, as
    // an even width cannot be centred on a pixel.
    int thick = 0;
    for (int y = 15; y < 25; ++y)
        thick += img.pixel(15, y) == Black;
    QCOMPARE(thick, 2);
}

void TestCanvas::stretchDraw()
{
    // A 16-colour picture like the logo: indexed, two colours side by side.
    QImage pic(2, 1, QImage::Format_Indexed8);
    pic.setColorCount(16);
    // The palette ramp is black and shades of red. Entries 1 and 2 are replaced below, so green
    // and blue in the result can only come from a correct palette lookup.
    for (int i = 0; i < 16; ++i)
        pic.setColor(i, qRgb(i * 16, 0, 0));
    pic.setColor(1, qRgb(0, 128, 0));
    pic.setColor(2, qRgb(0, 0, 128));
    pic.setPixel(0, 0, 1);
    pic.setPixel(1, 0, 2);

    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(White);
    {
        QPainter p(&img);
        QPainterCanvas c(p);
        // QRect takes a width and height: the target is columns 10..29 and rows 5..14, ten columns
        // for each source pixel.
        c.StretchDraw(QRect(10, 5, 20, 10), pic);
    }
    // Both samples lie one pixel in from opposite corners; the four after them lie one pixel
    // outside each side.
    QCOMPARE(img.pixel(11, 6), qRgb(0, 128, 0));
    QCOMPARE(img.pixel(28, 13), qRgb(0, 0, 128));
    QCOMPARE(img.pixel(9, 10), White);
    QCOMPARE(img.pixel(30, 10), White);
    QCOMPARE(img.pixel(20, 4), White);
    QCOMPARE(img.pixel(20, 15), White);
}

void TestCanvas::oddInputWithoutWarnings()
{
    // Any Qt warning fails this test run.
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(White);
    QPainter p(&img);
    QPainterCanvas c(p);
    for (int h : {0, -1, -30}) {
        c.SetFontHeight(h);
        c.TextOut(1, 1, u"x"_s);
        QCOMPARE(c.TextWidth(u"x"_s), 0);
        QCOMPARE(c.TextHeight(u"x"_s), 0);
    }
    // At the last height, -30, text measures 0 wide, so a drawable height is needed before odd
    // font names mean anything.
    c.SetFontHeight(10);
    c.SetFontName(QString());
    c.TextOut(1, 1, u"x"_s);
    c.SetFontName(u"No Such Font Family"_s);
    c.TextOut(1, 1, u"x"_s);
    c.TextOut(1, 1, QString());
    c.SetPenWidth(-3);
    c.MoveTo(0, 0);
    c.LineTo(10, 10);
    // No width at all here, then corners given in reverse order.
    c.Rectangle(10, 10, 10, 20);
    c.Rectangle(30, 30, 20, 20);
    c.StretchDraw(QRect(0, 0, 10, 10), QImage());
    c.StretchDraw(QRect(0, 0, 0, 0), QImage(2, 2, QImage::Format_Mono));
    p.end();

    // The whole form at scale 0, as before the preview's first fit, and with
    // a size text that is no number.
    QImage form(10, 10, QImage::Format_RGB32);
    QPainter fp(&form);
    QPainterCanvas fc(fp);
    PaymentInput in;
    in.sizeText = u"x"_s;
    in.fontName = QString();
    // Scale 0 collapses the form to a point, yet drawing must still report success: the result
    // speaks of the amount, not of the size.
    QVERIFY(DrawPaymentForm(fc, in, 0, 0, 0));
    QVERIFY(DrawPaymentForm(fc, in, 0, 0, 0.05));
}

void TestCanvas::secondDrawingReplacesFirst()
{
    // A scale that leaves fractions: the frame is 246.6 by 197.28 pixels, rounded up to 247 by
    // 198, which fits the 280 by 220 image at offset 10.
    const double scale = 1.37;
    const QRgb grey = qRgb(128, 128, 128);
    const auto draw = [&](QImage &img, const QList<PaymentInput> &inputs) {
        img.fill(grey);
        QPainter p(&img);
        QPainterCanvas c(p);
        // DrawPaymentForm does not set the brush colour. The white fill that hides an earlier
        // drawing is therefore the caller's duty.
        c.SetBrushColor(Qt::white);
        for (const PaymentInput &in : inputs)
            DrawPaymentForm(c, in, 10, 10, scale);
    };
    SetPenFactor(96);
    // The first payment has longer texts and the logo, the second a short amount and no logo, so
    // anything not covered would stick out.
    const PaymentInput first = Filled(u"ПЕРВЫЙ "_s, u"98765,43"_s, true);
    const PaymentInput second = Filled(u"второй "_s, u"1"_s, false);
    QImage twice(280, 220, QImage::Format_RGB32);
    QImage once(280, 220, QImage::Format_RGB32);
    draw(twice, {first, second});
    draw(once, {second});
    const QRect frame(10, 10, CeilPx(scale * 180), CeilPx(scale * 144));
    // QRect's bottom() and right() are the last pixels inside, hence the inclusive loops. Pixels
    // outside the frame are not compared.
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
            if (twice.pixel(x, y) != once.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));

    // And the first drawing did mark the picture.
    QImage firstOnly(280, 220, QImage::Format_RGB32);
    draw(firstOnly, {first});
    QVERIFY(firstOnly != once);
}

QTEST_MAIN(TestCanvas)
#include "tst_render_canvas.moc"
