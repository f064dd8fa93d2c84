// The payment's QR code on the form: its place and size in each half, its
// modules as whole black pixels, and a form without a code left as it was.

#include <QtTest>

#include "render/page.h"
#include "render/proc.h"
#include "render/qrcode.h"
#include "tests/support/qrpayments.h"
#include "tests/support/recordingcanvas.h"

namespace {

QrPayment Payment(const char *name)
{
    for (const QrPayment &p : QrPayments())
        if (qstrcmp(p.name, name) == 0)
            return p;
    qFatal("no payment %s", name);
}

PaymentInput Input(const char *name, bool qr = true)
{
    PaymentInput in;
    in.values = Payment(name).values;
    in.qr = qr;
    return in;
}

// Where DrawPaymentForm put the codes, and what it drew there.
QList<CanvasCall> Codes(const PaymentInput &in, int offset, double scale)
{
    RecordingCanvas rec;
    DrawPaymentForm(rec, in, offset, offset, scale);
    return rec.ops(QStringLiteral("DrawBlocks"));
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

} // namespace

class TestQrCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data();
    void placement();
    void modulesAreWholeBlackPixels_data();
    void modulesAreWholeBlackPixels();
    void noCodeLooksAsToday_data();
    void noCodeLooksAsToday();
    void codeChangesOnlyItsSquares();
    void encodedOncePerPayload();
};

void TestQrCode::placement_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("offset");
    // The squares in device pixels: left edge, the two tops, the side.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("noticeTop");
    QTest::addColumn<int>("receiptTop");
    QTest::addColumn<int>("side");
    QTest::newRow("96 dpi") << "all rows filled" << 96 / 25.4 << 0 << 28 << 57 << 303 << 128;
    QTest::newRow("96 dpi, small code")
        << "only the required ones" << 96 / 25.4 << 0 << 28 << 57 << 303 << 128;
    QTest::newRow("preview 944 wide") << "all rows filled" << 944 / 180.0 << 0 << 39 << 79 << 420 << 178;
    QTest::newRow("300 dpi") << "a long address" << 300 / 25.4 << 0 << 88 << 178 << 945 << 401;
    QTest::newRow("600 dpi page") << "Cyrillic, ё and №" << 600 / 25.4 << 119 << 175 << 355 << 1890 << 803;
}

void TestQrCode::placement()
{
    QFETCH(QString, payment);
    QFETCH(double, scale);
    QFETCH(int, offset);
    QFETCH(int, left);
    QFETCH(int, noticeTop);
    QFETCH(int, receiptTop);
    QFETCH(int, side);
    const QList<CanvasCall> codes = Codes(Input(qPrintable(payment)), offset, scale);
    QCOMPARE(codes.size(), 2);
    const int tops[2] = {noticeTop, receiptTop};
    for (int half = 0; half < 2; ++half) {
        const QRect r = Target(codes[half]);
        const QImage &code = codes[half].picture;
        const int n = code.width();
        QCOMPARE(code.height(), n);
        // The largest whole number of pixels a module that fits the square.
        const int module = r.width() / n;
        QVERIFY(module >= 1);
        QCOMPARE(r.size(), QSize(module * n, module * n));
        QVERIFY((module + 1) * n > side);
        // Centred in the square.
        QCOMPARE(r.x() - offset - left, (side - r.width()) / 2);
        QCOMPARE(r.y() - offset - tops[half], (side - r.height()) / 2);
        // A white quiet zone of 4 modules around the three finder patterns.
        for (int i = 0; i < n; ++i)
            for (const QPoint p : {QPoint(i, 0), QPoint(i, 3), QPoint(0, i), QPoint(3, i), QPoint(i, n - 1),
                                   QPoint(i, n - 4), QPoint(n - 1, i), QPoint(n - 4, i)})
                QCOMPARE(code.pixel(p), qRgb(255, 255, 255));
        for (const QPoint p : {QPoint(4, 4), QPoint(n - 5, 4), QPoint(4, n - 5)})
            QCOMPARE(code.pixel(p), qRgb(0, 0, 0));
    }
    QCOMPARE(codes[0].picture, codes[1].picture);
}

void TestQrCode::modulesAreWholeBlackPixels_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("preview 944 wide") << 944 / 180.0;
    QTest::newRow("300 dpi") << 300 / 25.4;
}

void TestQrCode::modulesAreWholeBlackPixels()
{
    QFETCH(double, scale);
    // Its address overhangs into the square: the code covers it.
    const PaymentInput in = Input("a long address");
    const QList<CanvasCall> codes = Codes(in, 0, scale);
    QCOMPARE(codes.size(), 2);
    const QImage picture = Picture(in, scale);
    for (const CanvasCall &c : codes) {
        const QRect r = Target(c);
        const int module = r.width() / c.picture.width();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (picture.pixel(x, y) != c.picture.pixel((x - r.left()) / module, (y - r.top()) / module))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is not its module's").arg(x).arg(y)));
    }
}

void TestQrCode::noCodeLooksAsToday_data()
{
    QTest::addColumn<PaymentInput>("input");
    QTest::addColumn<double>("scale");
    const double preview = 944 / 180.0;
    QTest::newRow("a missing required field") << Input("a missing required field") << preview;
    PaymentInput fraction = Input("only the required ones");
    fraction.values[fields::Amount] = QStringLiteral("12,345");
    QTest::newRow("a fraction of a kopeck") << fraction << preview;
    PaymentInput malformed = Input("only the required ones");
    malformed.values[fields::Amount] = QStringLiteral("1.5");
    QTest::newRow("a malformed amount") << malformed << preview;
    PaymentInput tooLong = Input("only the required ones");
    tooLong.values[fields::PaymentName] = QString(3000, QChar(u'ж'));
    QTest::newRow("too long for a QR code") << tooLong << preview;
    QTest::newRow("no room for a pixel a module") << Input("all rows filled") << 0.5;
}

void TestQrCode::noCodeLooksAsToday()
{
    QFETCH(PaymentInput, input);
    QFETCH(double, scale);
    QVERIFY(Codes(input, 0, scale).isEmpty());
    PaymentInput off = input;
    off.qr = false;
    QCOMPARE(Picture(input, scale), Picture(off, scale));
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

void TestQrCode::encodedOncePerPayload()
{
    const QByteArray a = Payment("all rows filled").payload;
    const QByteArray b = Payment("only the required ones").payload;
    const qint64 first = QrCodePicture(a).cacheKey();
    QCOMPARE(QrCodePicture(a).cacheKey(), first);
    QVERIFY(QrCodePicture(b).cacheKey() != first);
    QVERIFY(QrCodePicture(QByteArray(4000, 'x')).isNull());
}

QTEST_MAIN(TestQrCode)
#include "tst_qrcode.moc"
