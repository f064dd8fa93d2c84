// The windows on a screen scaled as QT_SCALE_FACTOR says (CTest starts this
// program once per scale), on a real X server: the preview as the screen
// shows it, pixel for pixel.

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/fields.h"
#include "render/proc.h"
#include "tests/support/keys.h"
#include "tests/support/qrdecode.h"
#include "tests/support/qrpayments.h"
#include "tests/support/strict.h"
#include "tests/support/typing.h"
#include "tests/support/windows.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("%1×%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

bool dark(QRgb c) { return qGray(c) < 64; }
bool light(QRgb c) { return qGray(c) > 192; }

// The lengths of the runs of like pixels (dark or not) along a row from x0
// to x1, the first and the last left out: they run on into the quiet zone.
QList<int> innerRuns(const QImage &image, int y, int x0, int x1)
{
    QList<int> runs;
    int length = 1;
    for (int x = x0 + 1; x <= x1; ++x) {
        if (dark(image.pixel(x, y)) == dark(image.pixel(x - 1, y))) {
            ++length;
            continue;
        }
        runs << length;
        length = 1;
    }
    if (!runs.isEmpty())
        runs.removeFirst();
    return runs;
}

} // namespace

class TestScreenScale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void previewAtScreenPixels();
    void windowsOnTheScreen_data();
    void windowsOnTheScreen();
    void statusSelectorOverItsCell();

private:
    std::unique_ptr<Windows> m_w;
    qreal m_ratio = 1;
    QFont m_applicationFont;
};

void TestScreenScale::initTestCase()
{
    m_ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
    if (!asked.isEmpty())
        QCOMPARE(m_ratio, asked.toDouble());
    qInfo("device pixel ratio %g", m_ratio);
    m_applicationFont = QApplication::font();
}

void TestScreenScale::init()
{
    FailOnUnexpectedWarnings();
    m_w = std::make_unique<Windows>();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
}

void TestScreenScale::cleanup()
{
    m_w.reset();
    QApplication::setFont(m_applicationFont);
}

// What the screen shows of the preview is its picture pixel for pixel, drawn
// at the screen's own pixels: the dividers as thick as at 100 % with no grey
// beside them, and every QR module the same whole number of pixels wide,
// read back by both decoders. Enlarged from logical pixels, the picture
// failed all three at 125 % (a 3-pixel divider, one code unreadable).
void TestScreenScale::previewAtScreenPixels()
{
    const QrPayment payment = QrPaymentNamed("the single tax payment");
    TypePayment(payment.values);
    Form1->N8->setChecked(true);
    PressKeys({QStringLiteral("F5")});
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    // About 1100 screen pixels wide at every scale: room for the code.
    const int width = int(std::lround(1100 / m_ratio));
    const QRect available = Form3->screen()->availableGeometry();
    if (available.width() < width || available.height() < width * 4 / 5)
        QSKIP("no room on this screen for a picture 1100 pixels wide");
    Form3->resize(width, width * 4 / 5);
    // All of it on the screen, for the screen's grab.
    Form3->move(Form3->screen()->availableGeometry().topLeft());
    const int pictureWidth = int(std::floor(width * m_ratio));
    QTRY_COMPARE(Form3->iblank->picture.width(), pictureWidth);
    const QImage picture = Form3->iblank->picture.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.devicePixelRatio(), m_ratio);

    // The screen's own pixels of the window, once it has shown the picture.
    QImage shown;
    const auto same = [&] {
        shown = Form3->screen()->grabWindow(Form3->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return shown.copy(picture.rect()) == picture;
    };
    QVERIFY(QTest::qWaitFor(same, 10000));
    shown = shown.copy(picture.rect());
    shown.setDevicePixelRatio(1);

    // The solid lines that run the whole form across or down (the dividers):
    // one or two pens thick as at 100 %, with no grey beside them.
    const int pen = int(PenFactor);
    const auto lines = [&](bool across) {
        const int count = across ? shown.height() : shown.width();
        const int length = across ? shown.width() : shown.height();
        const auto pixel = [&](int line, int i) { return across ? shown.pixel(i, line) : shown.pixel(line, i); };
        QList<int> full;
        for (int line = 0; line < count; ++line) {
            int n = 0;
            for (int i = 0; i < length; ++i)
                n += dark(pixel(line, i)) ? 1 : 0;
            if (n > length * 9 / 10)
                full << line;
        }
        QString fault;
        QString thicknesses;
        int found = 0;
        for (qsizetype k = 0; k < full.size();) {
            qsizetype end = k;
            while (end + 1 < full.size() && full[end + 1] == full[end] + 1)
                ++end;
            const int first = full[k];
            const int last = full[end];
            k = end + 1;
            // The outer frame's dashes never make a full line; the form's edge is no divider.
            if (first == 0 || last == count - 1)
                continue;
            ++found;
            const int thickness = last - first + 1;
            thicknesses += QStringLiteral(" %1").arg(thickness);
            if (thickness != pen && thickness != 2 * pen)
                fault += QStringLiteral(" %1 px thick at %2;").arg(thickness).arg(first);
            int grey = 0;
            for (int i = 0; i < length; ++i)
                for (const int beside : {first - 1, last + 1})
                    grey += !dark(pixel(beside, i)) && !light(pixel(beside, i)) ? 1 : 0;
            if (grey > 0)
                fault += QStringLiteral(" %1 grey pixels beside the line at %2;").arg(grey).arg(first);
        }
        if (found == 0)
            fault += QStringLiteral(" no line");
        return std::make_tuple(thicknesses, fault);
    };
    const auto [across, acrossFault] = lines(true);
    QVERIFY2(acrossFault.isEmpty(), qPrintable(QStringLiteral("across:") + acrossFault));
    const auto [down, downFault] = lines(false);
    QVERIFY2(downFault.isEmpty(), qPrintable(QStringLiteral("down:") + downFault));
    qInfo("pen %d px; lines across%s px, down%s px; no grey beside them", pen, qPrintable(across),
          qPrintable(down));

    const QString mismatch = PaymentCodesMismatch(shown, {PreviewScale, QPointF(0, 0)}, payment.typedPayload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    const QList<DecodedQr> codes = ReadWithZxing(shown);
    QCOMPARE(codes.size(), 2);
    for (const DecodedQr &code : codes) {
        QRectF box;
        for (const QPointF &corner : code.corners)
            box |= QRectF(corner, QSizeF(1, 1));
        // Across the quiet zone on both sides, so that the inner runs are whole.
        const int margin = int(code.width() / 20);
        const int x0 = int(box.left()) - margin;
        const int x1 = int(box.right()) + margin;
        std::map<int, int> lengths;
        for (int y = int(box.top()) + 1; y < int(box.bottom()) - 1; ++y)
            for (const int run : innerRuns(shown, y, x0, x1))
                ++lengths[run];
        QVERIFY(!lengths.empty());
        const int module = lengths.begin()->first;
        QString histogram;
        for (const auto &[length, count] : lengths) {
            histogram += QStringLiteral(" %1:%2").arg(length).arg(count);
            QVERIFY2(length % module == 0, qPrintable(QStringLiteral("runs (pixels:count)") + histogram));
        }
        qInfo("QR code %.1f px wide, module %d px, runs (pixels:count)%s", code.width(), module,
              qPrintable(histogram));
    }
}

void TestScreenScale::windowsOnTheScreen_data()
{
    // The application's font in pixels; 12 is the usual one.
    QTest::addColumn<int>("applicationFont");
    QTest::newRow("usual font") << 0;
    QTest::newRow("font 1.5 times") << 18;
    QTest::newRow("font twice") << 24;
}

// Both windows on the screen, neither over the other, every control of the
// main window inside its client area, no caption or row cut short; with a
// larger font as well.
void TestScreenScale::windowsOnTheScreen()
{
    QFETCH(int, applicationFont);
    if (applicationFont > 0) {
        m_w.reset();
        QFont font = m_applicationFont;
        font.setPixelSize(applicationFont);
        QApplication::setFont(font);
        m_w = std::make_unique<Windows>();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        Form1->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), Form1);
        // Grown with the font, as far as the screen's width lets it.
        if (Form1->screen()->availableGeometry().width() - 16 >= 539 * 12 / 11)
            QVERIFY(Form1->font().pixelSize() > 11);
    }
    qInfo("window font %d px, client %dx%d", Form1->font().pixelSize(), Form1->client()->width(),
          Form1->client()->height());
    PressKeys({QStringLiteral("F5")});
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    // Title bars and frames included: under a window manager both windows
    // are framed, and moved into place once the frames are known.
    const bool framed = !qEnvironmentVariableIsEmpty("PD4SB_XVFB_WM");
    const QRect screen = Form1->screen()->availableGeometry();
    const auto where = [&] {
        return QStringLiteral("screen %1, main window %2, preview %3")
            .arg(describe(screen), describe(Form1->frameGeometry()), describe(Form3->frameGeometry()));
    };
    const auto frames = [&] {
        return !framed || (Form1->frameGeometry() != Form1->geometry() && Form3->frameGeometry() != Form3->geometry());
    };
    const auto placed = [&] {
        const QRect main = Form1->frameGeometry();
        const QRect preview = Form3->frameGeometry();
        return frames() && screen.contains(main) && screen.contains(preview) && !main.intersects(preview);
    };
    // Qt on a busy machine may never learn a frame the window manager drew:
    // there is nothing to measure the title bars by then.
    if (!QTest::qWaitFor(frames, 30000))
        QSKIP(qPrintable(QStringLiteral("Qt was told no frame of a window: ") + where()));
    QVERIFY2(QTest::qWaitFor(placed, 30000), qPrintable(where()));
    qInfo("%s", qPrintable(where()));
    // The picture at least as large as the smallest one, scrolled in a
    // window with less room.
    const QSize picture = Form3->iblank->picture.deviceIndependentSize().toSize();
    QVERIFY2(picture.width() >= SmallestPictureWidth && picture.height() >= SmallestPictureHeight,
             qPrintable(QStringLiteral("picture %1x%2").arg(picture.width()).arg(picture.height())));
    const QScrollArea *scroll = Form3->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // Every part of it in reach.
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum(),
                 std::max(0, picture.height() - scroll->viewport()->height()));
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(),
                 std::max(0, picture.width() - scroll->viewport()->width()));

    QWidget *client = Form1->client();
    const QRect area = client->rect();
    for (const QWidget *w : client->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(client) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect at(w->mapTo(client, QPoint(0, 0)), w->size());
        QVERIFY2(area.contains(at), qPrintable(QStringLiteral("%1 %2").arg(
                                        QString::fromLatin1(w->metaObject()->className()), w->objectName())));
    }
    for (const QToolButton *b : {Form1->bj, Form1->bsave, Form1->bpreview, Form1->bprint, Form1->bexit}) {
        if (b->text().isEmpty())
            continue;
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(), qPrintable(b->text()));
    }
    // The boxes show their text whole.
    for (const QWidget *box : QList<const QWidget *>{Form1->fcb, Form1->cb}) {
        QVERIFY2(box->sizeHint().height() <= box->height(), qPrintable(box->objectName()));
        QVERIFY2(box->y() + box->height() <= Form1->p1->height(), qPrintable(box->objectName()));
    }
    StringGrid *grid = Form1->SG;
    for (int r = 0; r < grid->rowCount(); ++r)
        QVERIFY2(grid->rowHeight(r) >= grid->fontMetrics().height(), qPrintable(QString::number(r)));
    // Rows that scroll on a low screen leave the columns whole.
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
}

// The payer-status selector covers its cell, also with the rows scrolled
// (on a screen lower than the window).
void TestScreenScale::statusSelectorOverItsCell()
{
    StringGrid *grid = Form1->SG;
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    const QRect cell = grid->visualRect(grid->model()->index(fields::Status, 1));
    QVERIFY(grid->viewport()->rect().contains(cell));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(Form1->CBStatus->isVisible());
    const int top = grid->viewport()->mapTo(Form1->client(), cell.topLeft()).y();
    QVERIFY2(std::abs(Form1->CBStatus->y() - top) <= 2,
             qPrintable(QStringLiteral("selector at %1, cell at %2").arg(Form1->CBStatus->y()).arg(top)));
}

QTEST_MAIN(TestScreenScale)
#include "tst_screenscale.moc"
