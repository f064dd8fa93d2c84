// The preview picture's fit: the whole frame, far corner included, inside a
// picture that never outgrows the window's client area.
#include <QtTest>

#include <cmath>

#include "render/page.h"
#include "render/proc.h"
#include "tests/support/recordingcanvas.h"

namespace {

// The frame DrawPaymentForm draws at this scale: Rectangle's x1, y1, x2, y2,
// the outline on x1..x2-1 and y1..y2-1.
QList<int> DrawnFrame(double scale)
{
    RecordingCanvas c;
    DrawPaymentForm(c, PaymentInput{}, 0, 0, scale);
    for (const CanvasCall &call : c.calls)
        if (call.op == QLatin1String("Rectangle"))
            return call.ints;
    return {};
}

// The dotted frame leaves ink in the picture's last column and last row.
bool FarEdgesInked(const QImage &picture)
{
    bool right = false;
    bool bottom = false;
    for (int y = 0; y < picture.height(); ++y)
        right = right || qGray(picture.pixel(picture.width() - 1, y)) < 128;
    for (int x = 0; x < picture.width(); ++x)
        bottom = bottom || qGray(picture.pixel(x, picture.height() - 1)) < 128;
    return right && bottom;
}

} // namespace

class TestPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fit_data();
    void fit();
    void frameInsideAtEveryWidth_data();
    void frameInsideAtEveryWidth();
    void frameOnTheLastPixels_data();
    void frameOnTheLastPixels();
    void printedPageAtTwoResolutions();
};

void TestPage::fit_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("scale");
    QTest::newRow("exact ratio") << QSize(500, 400) << QSize(500, 400) << 500 / 180.0;
    QTest::newRow("wide") << QSize(1000, 400) << QSize(500, 400) << 500 / 180.0;
    QTest::newRow("portrait") << QSize(300, 600) << QSize(300, 240) << 300 / 180.0;
    // 755.2 rows of frame need 756: the frame's bottom edge is the 756th.
    QTest::newRow("1920 desktop") << QSize(944, 768) << QSize(944, 756) << 944 / 180.0;
    QTest::newRow("half to even, down") << QSize(1000, 402) << QSize(502, 402) << 502 / 180.0;
    // 508 pixels across would need 407 rows: the height sets the scale.
    QTest::newRow("half to even, up") << QSize(1000, 406) << QSize(508, 406) << 406 / 144.0;
}

void TestPage::fit()
{
    QFETCH(QSize, client);
    QFETCH(QSize, picture);
    QFETCH(double, scale);
    const PictureFit f = FitPicture(client.width(), client.height());
    QCOMPARE(f.size, picture);
    QCOMPARE(f.scale, scale);
}

void TestPage::frameInsideAtEveryWidth_data()
{
    QTest::addColumn<bool>("byWidth");
    QTest::newRow("fitted by width") << true;
    QTest::newRow("fitted by height") << false;
}

void TestPage::frameInsideAtEveryWidth()
{
    QFETCH(bool, byWidth);
    // Every picture width from 100 to 4000 pixels: a tall area gives it
    // directly, a wide one through the height that rounds to it.
    for (int width = 100; width <= 4000; ++width) {
        const int h = byWidth ? 2 * width : int(std::ceil(width / 1.25));
        const QSize client = byWidth ? QSize(width, h) : QSize(4 * width, h);
        const PictureFit f = FitPicture(client.width(), client.height());
        const QString where = QStringLiteral("client %1 x %2, picture %3 x %4")
                                  .arg(client.width())
                                  .arg(client.height())
                                  .arg(f.size.width())
                                  .arg(f.size.height());
        QVERIFY2(f.size.width() <= client.width() && f.size.height() <= client.height(), qPrintable(where));
        QVERIFY2(qAbs(f.size.width() - width) <= 1, qPrintable(where));
        // The frame covers the picture exactly: its far corner is the picture's.
        QVERIFY2(DrawnFrame(f.scale) == (QList<int>{0, 0, f.size.width(), f.size.height()}),
                 qPrintable(where));
    }
}

void TestPage::frameOnTheLastPixels_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("944 x 768") << QSize(944, 768);
    QTest::newRow("1000 x 406") << QSize(1000, 406);
    QTest::newRow("110 wide, a product over 110") << QSize(110, 300);
    QTest::newRow("373 wide") << QSize(373, 1000);
    QTest::newRow("2119 wide") << QSize(2119, 2000);
}

void TestPage::frameOnTheLastPixels()
{
    QFETCH(QSize, client);
    const PictureFit f = FitPicture(client.width(), client.height());
    QImage picture(f.size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    DrawFormPicture(picture, PaymentInput{}, f.scale);
    QVERIFY(FarEdgesInked(picture));
    // Nothing of the red is left: the frame's white fill covers the picture.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == qRgb(255, 0, 0))
                QFAIL(qPrintable(QStringLiteral("red at %1, %2").arg(x).arg(y)));
}

// A printer whose dots are not square: the form's geometry follows the
// vertical resolution, its lines' widths the horizontal one.
void TestPage::printedPageAtTwoResolutions()
{
    RecordingCanvas c;
    DrawPrintedPage(c, PaymentInput{}, 300, 600);
    const double s = 600 / 25.4;
    const int offset = int(std::ceil(s * 5));
    const QList<CanvasCall> frames = c.ops(QStringLiteral("Rectangle"));
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.first().ints, (QList<int>{offset, offset, offset + int(std::ceil(s * 180)),
                                              offset + int(std::ceil(s * 144))}));
    QCOMPARE(int(PenFactor), 2);
    // The dividers are twice the pen factor wide.
    QList<int> widths;
    for (const CanvasCall &call : c.ops(QStringLiteral("LineTo")))
        widths << call.penWidth;
    QVERIFY(widths.contains(4));
    QVERIFY(!widths.contains(8));
}

QTEST_MAIN(TestPage)
#include "tst_render_page.moc"
