// The payment's QR code on the form: as large as its 34 mm square allows on
// every device; whole pixels on a picture, read by both decoders; exact
// squares of one path on a page; left out, and said to be, where a picture
// has less than a pixel a module.

#include <QPainter>
#include <QtTest>

#include <cmath>

#include "render/page.h"
#include "render/proc.h"
#include "render/qpaintercanvas.h"
#include "render/qrcode.h"
#include "tests/support/qrdecode.h"
#include "tests/support/qrpayments.h"
#include "tests/support/recordingcanvas.h"

namespace {

constexpr double SquareLeft = 7.4;
constexpr double SquareSide = 34;
constexpr double SquareTops[2] = {15, 80};

PaymentInput Input(const char *name, bool qr = true)
{
    PaymentInput in;
    in.values = QrPaymentNamed(name).values;
    in.qr = qr;
    return in;
}

int Modules(const char *name) { return QrCodeModules(QrPaymentNamed(name).payload).count; }

// What DrawPaymentForm drew of the codes, on pixels or on a page of vectors.
QList<CanvasCall> Drawn(const PaymentInput &in, int offset, double scale, bool pixels, const QString &op)
{
    RecordingCanvas rec;
    rec.pixelGrid = pixels;
    DrawPaymentForm(rec, in, offset, offset, scale);
    return rec.ops(op);
}

QRect Target(const CanvasCall &c)
{
    return QRect(c.ints[0], c.ints[1], c.ints[2] - c.ints[0], c.ints[3] - c.ints[1]);
}

QImage Picture(const PaymentInput &in, double scale)
{
    QImage picture(FormPictureSize(scale), QImage::Format_RGB32);
    picture.fill(Qt::white);
    DrawFormPicture(picture, in, scale);
    return picture;
}

bool Near(const QRectF &a, const QRectF &b)
{
    constexpr double e = 1e-6;
    return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e
           && std::abs(a.right() - b.right()) < e && std::abs(a.bottom() - b.bottom()) < e;
}

// The lengths of the runs of one colour along a row of the picture.
QList<int> Runs(const QImage &picture, int y, int from, int to)
{
    QList<int> runs;
    QRgb colour = picture.pixel(from, y);
    int length = 0;
    for (int x = from; x < to; ++x) {
        if (picture.pixel(x, y) != colour) {
            runs << length;
            colour = picture.pixel(x, y);
            length = 0;
        }
        ++length;
    }
    runs << length;
    return runs;
}

} // namespace

class TestQrCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onPixels_data();
    void onPixels();
    void onAPage_data();
    void onAPage();
    void noCodeLooksAsToday_data();
    void noCodeLooksAsToday();
    void aPixelAModuleAtLeast();
    void codeChangesOnlyItsSquares();
    void errorCorrectionLevelM();
};

void TestQrCode::onPixels_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("offset");
    for (const char *payment : {"the single tax payment", "the README sample", "only the required ones"}) {
        QTest::addRow("%s, 96 dpi", payment) << payment << 96 / 25.4 << 0;
        QTest::addRow("%s, preview 944 wide", payment) << payment << 944 / 180.0 << 0;
        QTest::addRow("%s, 150 dpi", payment) << payment << 150 / 25.4 << 0;
        QTest::addRow("%s, 300 dpi page", payment) << payment << 300 / 25.4 << 60;
    }
}

// The code fills the whole pixels of its square; every module the same
// whole number of pixels, as many as fit; pure black and white; read by both
// decoders.
void TestQrCode::onPixels()
{
    QFETCH(QString, payment);
    QFETCH(double, scale);
    QFETCH(int, offset);
    const PaymentInput in = Input(qPrintable(payment));
    const int count = Modules(qPrintable(payment));
    const int side = int(std::floor(scale * SquareSide));
    const QList<CanvasCall> codes = Drawn(in, offset, scale, true, QStringLiteral("DrawBlocks"));
    QCOMPARE(codes.size(), 2);
    for (int half = 0; half < 2; ++half) {
        const QRect want(offset + int(std::ceil(scale * SquareLeft)),
                         offset + int(std::ceil(scale * SquareTops[half])), side, side);
        QCOMPARE(Target(codes[half]), want);
        QCOMPARE(codes[half].picture.size(), want.size());
    }

    QImage picture(FormPictureSize(scale) + QSize(offset, offset), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        QPainterCanvas canvas(painter);
        DrawPaymentForm(canvas, in, offset, offset, scale);
    }
    const QRect square = Target(codes[0]);
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (picture.pixel(x, y) != qRgb(0, 0, 0) && picture.pixel(x, y) != qRgb(255, 255, 255))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is grey").arg(x).arg(y)));

    // Through the middle of the top-left finder pattern: the quiet zone (and
    // the pixels left over), then black, white, black, white, black of 1, 1,
    // 3, 1, 1 modules.
    const int module = side / count;
    const int row = square.top() + (side - module * count) / 2 + (QrQuietZone + 3) * module;
    const QList<int> runs = Runs(picture, row, square.left(), square.left() + side);
    QVERIFY2(runs.size() > 6, qPrintable(QStringLiteral("%1 runs").arg(runs.size())));
    // Centred: as much white either side.
    QVERIFY(runs[0] >= QrQuietZone * module);
    QVERIFY(std::abs(runs[0] - runs.last()) <= 1);
    QCOMPARE(runs.mid(1, 5), (QList<int>{module, module, 3 * module, module, module}));
    // No more than a module's pixels a side left to the quiet zone.
    QVERIFY((module + 1) * count > side);

    const QString mismatch = PaymentCodesMismatch(picture, {scale, QPointF(offset, offset)},
                                                  QrPaymentNamed(qPrintable(payment)).payload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestQrCode::onAPage_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("offset");
    QTest::newRow("single tax payment, 600 dpi") << "the single tax payment" << 600 / 25.4 << 119;
    QTest::newRow("README sample, 300 dpi") << "the README sample" << 300 / 25.4 << 60;
    // Where a picture would have no room, a page of vectors still has.
    QTest::newRow("single tax payment, 72 dpi") << "the single tax payment" << 72 / 25.4 << 15;
}

// On a PDF or a printer: the square white, the black modules one path of
// exact squares, each as many steps of 1/300 inch as fit the 34 mm, the
// code's corner on a grid of 1/150 inch from the device's: the same size on
// every device.
void TestQrCode::onAPage()
{
    QFETCH(QString, payment);
    QFETCH(double, scale);
    QFETCH(int, offset);
    const PaymentInput in = Input(qPrintable(payment));
    QVERIFY(Drawn(in, offset, scale, false, QStringLiteral("DrawBlocks")).isEmpty());
    const QList<CanvasCall> fills = Drawn(in, offset, scale, false, QStringLiteral("FillPath"));
    QCOMPARE(fills.size(), 4);
    const int count = Modules(qPrintable(payment));
    const double step = scale * 25.4 / 300;
    const double module = std::floor(SquareSide * scale / step / count) * step;
    QVERIFY(module * count <= SquareSide * scale);
    QVERIFY((module + step) * count > SquareSide * scale);
    for (int half = 0; half < 2; ++half) {
        const CanvasCall &white = fills[2 * half];
        const CanvasCall &black = fills[2 * half + 1];
        QCOMPARE(QColor::fromRgba(QRgb(white.ints[0])), QColor(Qt::white));
        QCOMPARE(QColor::fromRgba(QRgb(black.ints[0])), QColor(Qt::black));
        const QRectF square(offset + scale * SquareLeft, offset + scale * SquareTops[half], scale * SquareSide,
                            scale * SquareSide);
        QVERIFY(Near(white.path.boundingRect(), square));
        // The finder patterns reach the corners inside the quiet zone; the
        // code is centred to the corner grid's half step.
        const double q = QrQuietZone * module;
        const QRectF modules = black.path.boundingRect().adjusted(-q, -q, q, q);
        QVERIFY2(std::abs(modules.width() - module * count) < 1e-6, qPrintable(QString::number(modules.width())));
        QVERIFY(std::abs(modules.center().x() - square.center().x()) <= step + 1e-6);
        QVERIFY(std::abs(modules.center().y() - square.center().y()) <= step + 1e-6);
        for (const double v : {modules.left() / (2 * step), modules.top() / (2 * step)})
            QVERIFY2(std::abs(v - std::round(v)) < 1e-6, qPrintable(QString::number(v)));
        // Every corner of every square on the grid.
        for (int i = 0; i < black.path.elementCount(); ++i) {
            const QPainterPath::Element e = black.path.elementAt(i);
            for (const double v : {e.x / step, e.y / step})
                QVERIFY2(std::abs(v - std::round(v)) < 1e-6, qPrintable(QString::number(v)));
        }
    }
    QCOMPARE(fills[1].path.translated(0, fills[3].path.boundingRect().top() - fills[1].path.boundingRect().top()),
             fills[3].path);
}

void TestQrCode::noCodeLooksAsToday_data()
{
    QTest::addColumn<PaymentInput>("input");
    QTest::addColumn<double>("scale");
    const double preview = 944 / 180.0;
    QTest::newRow("a missing required field") << Input("a missing required field") << preview;
    PaymentInput extraDigits = Input("only the required ones");
    extraDigits.values[fields::Amount] = QStringLiteral("12,000");
    QTest::newRow("three digits after the comma") << extraDigits << preview;
    PaymentInput malformed = Input("only the required ones");
    malformed.values[fields::Amount] = QStringLiteral("1.5");
    QTest::newRow("a malformed amount") << malformed << preview;
    PaymentInput tooLong = Input("only the required ones");
    tooLong.values[fields::PayerAddress] = QString(3000, QChar(u'ж'));
    QTest::newRow("too long for a QR code") << tooLong << preview;
    QTest::newRow("no room for a pixel a module") << Input("all rows filled") << 0.5;
}

void TestQrCode::noCodeLooksAsToday()
{
    QFETCH(PaymentInput, input);
    QFETCH(double, scale);
    QVERIFY(Drawn(input, 0, scale, true, QStringLiteral("DrawBlocks")).isEmpty());
    PaymentInput off = input;
    off.qr = false;
    QCOMPARE(Picture(input, scale), Picture(off, scale));
}

// With one pixel a module less than the code needs, a picture leaves it out
// and says so; with just enough, it draws it and says nothing.
void TestQrCode::aPixelAModuleAtLeast()
{
    const char *payment = "the single tax payment";
    const PaymentInput in = Input(payment);
    const int count = Modules(payment);
    // The scale whose square has exactly `pixels` whole pixels.
    const auto scaleFor = [](int pixels) { return (pixels + 0.5) / SquareSide; };
    QVERIFY(QrCodeLacksPixels(in, scaleFor(count - 1)));
    QVERIFY(Drawn(in, 0, scaleFor(count - 1), true, QStringLiteral("DrawBlocks")).isEmpty());
    QVERIFY(!QrCodeLacksPixels(in, scaleFor(count)));
    const QList<CanvasCall> drawn = Drawn(in, 0, scaleFor(count), true, QStringLiteral("DrawBlocks"));
    QCOMPARE(drawn.size(), 2);
    QCOMPARE(drawn[0].picture, QrCodeModules(QrPaymentNamed(payment).payload).picture);
    // Nothing to say when nothing was asked for, or there is no code.
    QVERIFY(!QrCodeLacksPixels(Input(payment, false), scaleFor(count - 1)));
    QVERIFY(!QrCodeLacksPixels(Input("a missing required field"), scaleFor(10)));
}

void TestQrCode::codeChangesOnlyItsSquares()
{
    const double scale = 944 / 180.0;
    const PaymentInput on = Input("all rows filled");
    PaymentInput off = on;
    off.qr = false;
    const QImage with = Picture(on, scale);
    const QImage without = Picture(off, scale);
    const QRect squares[2] = {QRect(39, 79, 178, 178), QRect(39, 420, 178, 178)};
    int changed = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const bool inside = squares[0].contains(x, y) || squares[1].contains(x, y);
            if (!inside && with.pixel(x, y) != without.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 outside the squares changed").arg(x).arg(y)));
            changed += inside && with.pixel(x, y) != without.pixel(x, y);
        }
    }
    QVERIFY(changed > 0);
}

// Level M keeps a smudged or creased print readable; L would read as well
// from a clean picture, so only the level read back tells them apart.
void TestQrCode::errorCorrectionLevelM()
{
    const QImage picture = Picture(Input("the README sample"), 300 / 25.4);
    const QList<DecodedQr> codes = ReadWithZxing(picture);
    QCOMPARE(codes.size(), 2);
    for (const DecodedQr &c : codes)
        QCOMPARE(c.ecLevel, QStringLiteral("M"));
}

QTEST_MAIN(TestQrCode)
#include "tst_qrcode.moc"
