// The preview window: fitting, the toggle, and every trigger of a redraw.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "core/fields.h"
#include "render/page.h"
#include "render/proc.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/keys.h"
#include "tests/support/qrdecode.h"
#include "tests/support/qrpayments.h"
#include "tests/support/settle.h"
#include "tests/support/strict.h"
#include "tests/support/typing.h"
#include "tests/support/windows.h"
#include "ui/globals.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

using namespace Qt::StringLiterals;

namespace {

// Paints the picture red; a redraw fills the form's frame white again.
void stain() { Form3->iblank->picture.fill(Qt::red); }

// Each character as the platform sends it: to whichever widget has the focus.
void type(const QString &text)
{
    for (const QChar c : text) {
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
}

bool redrawn()
{
    const QImage &p = Form3->iblank->picture;
    return !p.isNull() && p.pixelColor(p.width() / 3, p.height() / 7) != QColor(Qt::red);
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fitOnTheWindow();
    void zeroClientAreaChangesNothing();
    void penFactorFollowsPictureWidth_data();
    void penFactorFollowsPictureWidth();
    void placement_data();
    void placement();
    void placeBeside_data();
    void placeBeside();
    void toggleShowsAndHides();
    void triggers_data();
    void triggers();
    void sizeBoxFilter_data();
    void sizeBoxFilter();
    void sizeBoxPaste_data();
    void sizeBoxPaste();
    void emptySizeRedrawsNothing();
    void closeBoxReleasesTheButton();
    void amountMessageOncePerText();
    void amountToldWhenTheEditEnds_data();
    void amountToldWhenTheEditEnds();
    void amountBoxClosedByKey_data();
    void amountBoxClosedByKey();
    void resizeWhileAmountBoxOpen();
    void qrCodeShown_data();
    void qrCodeShown();
    void qrCodeLeftOutOfASmallPreview();
    void drawsWhatItIsFed();

private:
    void openPreview();
    std::unique_ptr<FakeDialogs> m_dlg;
    std::unique_ptr<Windows> m_w;
};

void TestPreview::init()
{
    FailOnUnexpectedWarnings();
    m_dlg = std::make_unique<FakeDialogs>();
    m_w = std::make_unique<Windows>();
    QApplication::setActiveWindow(Form1);
}

void TestPreview::cleanup()
{
    m_w.reset();
    m_dlg.reset();
}

void TestPreview::openPreview()
{
    Form1->bpreview->click();
    QVERIFY(Form1->bpreview->isChecked());
    QVERIFY(Form3->isVisible());
}

void TestPreview::fitOnTheWindow()
{
    Form3->resize(944, 768);
    Form3->show();
    QCOMPARE(Form3->iblank->size(), QSize(944, 768));
    QCOMPARE(Form3->iblank->picture.size(), QSize(944, 756)); // the frame's 756th row is its edge
    QCOMPARE(PreviewScale, 944 / 180.0);
    QCOMPARE(int(PenFactor), 1);
    // The form fills the picture: its frame's fill is white, the text black.
    QCOMPARE(Form3->iblank->picture.pixelColor(500, 300), QColor(Qt::white));
}

void TestPreview::zeroClientAreaChangesNothing()
{
    Form3->resize(500, 400);
    Form3->show();
    const QImage before = Form3->iblank->picture;
    const double scale = PreviewScale;
    SetPenFactor(1200);
    Form3->resize(500, 0);
    Form3->FormResize();
    QCOMPARE(Form3->iblank->picture, before);
    QCOMPARE(PreviewScale, scale);
    QCOMPARE(int(PenFactor), 6);
}

void TestPreview::penFactorFollowsPictureWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("factor");
    QTest::newRow("2118") << 2118 << 299 << 1;
    QTest::newRow("2119") << 2119 << 300 << 2;
}

void TestPreview::penFactorFollowsPictureWidth()
{
    QFETCH(int, width);
    QFETCH(int, dpi);
    QFETCH(int, factor);
    QCOMPARE(PreviewDpi(width), dpi);
    Form3->resize(width, 2000);
    Form3->show();
    QCOMPARE(Form3->iblank->picture.width(), width);
    QCOMPARE(int(PenFactor), factor);
}

void TestPreview::placement_data()
{
    QTest::addColumn<int>("desktop");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<int>("left");
    QTest::newRow("1920") << 1920 << 960 << 768 << 960;
    QTest::newRow("1281") << 1281 << 641 << 513 << 640;
    QTest::newRow("1366") << 1366 << 683 << 547 << 683;
}

void TestPreview::placement()
{
    QFETCH(int, desktop);
    QFETCH(int, width);
    QFETCH(int, clientHeight);
    QFETCH(int, left);
    const PreviewPlacement p = PlacePreview(desktop);
    QCOMPARE(p.outerWidth, width);
    QCOMPARE(p.clientHeight, clientHeight);
    QCOMPARE(p.left, left);
    QCOMPARE(p.top, 0);

    Form3->ShowAt(desktop);
    QVERIFY(Form3->isVisible());
    QCOMPARE(Form3->height(), clientHeight);
    QCOMPARE(Form3->pos(), QPoint(left, 0));
    // Fitted by width, a strip of background below the picture.
    QCOMPARE(Form3->iblank->picture.width(), Form3->width());
    QVERIFY(Form3->iblank->picture.height() <= clientHeight);
}

void TestPreview::placeBeside_data()
{
    QTest::addColumn<int>("desktop");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("preview"); // outer frames
    QTest::addColumn<QRect>("mainThen");
    const QRect hd(0, 0, 1920, 1080);
    QTest::newRow("1920, the main window centred")
        << 1920 << hd << QRect(689, 330, 541, 420) << QRect(1230, 0, 690, 580) << QRect(689, 330, 541, 420);
    QTest::newRow("1366, a task bar below") << 1366 << QRect(0, 0, 1366, 728) << QRect(412, 154, 541, 420)
                                            << QRect(953, 0, 413, 359) << QRect(412, 154, 541, 420);
    QTest::newRow("the main window at the right edge")
        << 1920 << hd << QRect(1379, 0, 541, 420) << QRect(0, 0, 960, 796) << QRect(1379, 0, 541, 420);
    QTest::newRow("a short screen") << 1920 << QRect(0, 0, 1920, 500) << QRect(689, 40, 541, 420)
                                    << QRect(1322, 0, 598, 500) << QRect(689, 40, 541, 420);
    QTest::newRow("the second of two screens") << 3840 << QRect(1920, 0, 1920, 1080) << QRect(2609, 330, 541, 420)
                                               << QRect(3150, 0, 690, 580) << QRect(2609, 330, 541, 420);
    QTest::newRow("the main window up in the corner: below it")
        << 1920 << QRect(0, 0, 1024, 768) << QRect(0, 0, 800, 420) << QRect(0, 420, 408, 348)
        << QRect(0, 0, 800, 420);
    QTest::newRow("1024x768: the main window moves to the left edge")
        << 1024 << QRect(0, 0, 1024, 768) << QRect(241, 174, 541, 420) << QRect(541, 0, 483, 415)
        << QRect(0, 174, 541, 420);
    QTest::newRow("1920x1080 at 200 %: the main window moves to the left edge")
        << 960 << QRect(0, 0, 960, 540) << QRect(209, 60, 541, 420) << QRect(541, 0, 419, 364)
        << QRect(0, 60, 541, 420);
    // No room beside, below or above however it moves: lowered in the
    // corner, the preview below it scrolls the smallest picture.
    QTest::newRow("1366x768 at 200 %") << 683 << QRect(0, 0, 683, 384) << QRect(71, 0, 541, 384)
                                       << QRect(0, 150, 308, 234) << QRect(0, 0, 541, 150);
    QTest::newRow("1024x768 at 200 %") << 512 << QRect(0, 0, 512, 384) << QRect(5, 0, 502, 384)
                                       << QRect(0, 150, 308, 234) << QRect(0, 0, 502, 150);
}

void TestPreview::placeBeside()
{
    QFETCH(int, desktop);
    QFETCH(QRect, area);
    QFETCH(QRect, main);
    QFETCH(QRect, preview);
    QFETCH(QRect, mainThen);
    const SharedScreen s = ShareScreen(area, main, QMargins(4, 24, 4, 4), PlacePreview(desktop).outerWidth, 150);
    QCOMPARE(s.preview, preview);
    QCOMPARE(s.main, mainThen);
    QVERIFY(!s.preview.intersects(s.main));
    QVERIFY(area.contains(s.preview));
    QVERIFY(area.contains(s.main));
}

void TestPreview::toggleShowsAndHides()
{
    openPreview();
    QVERIFY(!Form3->iblank->picture.isNull());
    const QImage shown = Form3->iblank->picture;
    Form1->bpreview->click();
    QVERIFY(!Form1->bpreview->isChecked());
    QVERIFY(!Form3->isVisible());
    QCOMPARE(Form3->iblank->picture, shown); // keeps its content while hidden
}

void TestPreview::triggers_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("previewShown");
    QTest::addColumn<bool>("redraws");
    const QStringList all = {u"key released in grid"_s, u"size picked"_s,   u"size key released"_s,
                             u"font chosen"_s,          u"logo ticked"_s,   u"status chosen"_s,
                             u"double click"_s,         u"QR item ticked"_s};
    for (const QString &t : all) {
        QTest::newRow(qPrintable(t + u", shown"_s)) << t << true << true;
        // Hidden by the toggle: only the double click asks for the toggle,
        // and the toggle is up here.
        QTest::newRow(qPrintable(t + u", hidden"_s)) << t << false << false;
    }
}

void TestPreview::triggers()
{
    QFETCH(QString, trigger);
    QFETCH(bool, previewShown);
    QFETCH(bool, redraws);
    openPreview();
    if (!previewShown)
        Form1->bpreview->click();
    stain();

    if (trigger == QLatin1String("key released in grid")) {
        Form1->SG->setFocus();
        Form1->SG->SetCurrent(1, 0);
        QTest::keyClick(Form1->SG, Qt::Key_A);
    } else if (trigger == QLatin1String("size picked")) {
        Form1->cb->setCurrentIndex(0);
    } else if (trigger == QLatin1String("size key released")) {
        Form1->cb->setFocus();
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_1);
    } else if (trigger == QLatin1String("font chosen")) {
        Form1->fcb->setCurrentFont(QFont(QStringLiteral("Times New Roman")));
    } else if (trigger == QLatin1String("logo ticked")) {
        Form1->cbox->click();
    } else if (trigger == QLatin1String("status chosen")) {
        Form1->SG->SetCurrent(1, fields::Status);
        Form1->CBStatus->setCurrentIndex(1);
        Q_EMIT Form1->CBStatus->activated(1);
    } else if (trigger == QLatin1String("double click")) {
        Form1->SGDblClick();
    } else if (trigger == QLatin1String("QR item ticked")) {
        Form1->N8->trigger();
    }
    QCOMPARE(redrawn(), redraws);
}

void TestPreview::sizeBoxFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("letters") << "ab"
                             << "";
    QTest::newRow("point") << "."
                           << "";
    QTest::newRow("minus") << "-"
                           << "";
    QTest::newRow("space") << " "
                           << "";
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("leading zero") << "05"
                                  << "05";
    QTest::newRow("99") << "99"
                        << "99";
    QTest::newRow("third digit refused") << "123"
                                         << "12";
    QTest::newRow("mixed") << "1x2"
                           << "12";
}

void TestPreview::sizeBoxFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    Form1->cb->lineEdit()->clear();
    Form1->cb->setFocus();
    // The box has the focus, not its line edit: keys go where the platform sends them.
    QCOMPARE(QApplication::focusWidget(), Form1->cb);
    type(typed);
    QCOMPARE(Form1->cb->currentText(), result);
}

void TestPreview::sizeBoxPaste_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");    // the box takes two characters at most
    QTest::addColumn<QString>("drawnAs"); // what is not one or two digits draws at 10
    QTest::newRow("two digits") << "12"
                                << "12"
                                << "12";
    QTest::newRow("10,000 digits") << QString(10000, u'7') << "77"
                                   << "77";
    QTest::newRow("10,000 letters") << QString(10000, u'ж') << "жж"
                                    << "10";
    QTest::newRow("digit, line break, digit") << "1\n2"
                                              << "1\n"
                                              << "10";
    QTest::newRow("control character") << "\x01"
                                          "5"
                                       << "\x01"
                                          "5"
                                       << "10";
    QTest::newRow("emoji") << "😀"
                           << "😀"
                           << "10";
    QTest::newRow("right-to-left digits") << "٣٤"
                                          << "٣٤"
                                          << "10";
    QTest::newRow("right-to-left letters") << "שלום"
                                           << "של"
                                           << "10";
}

void TestPreview::sizeBoxPaste()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QFETCH(QString, drawnAs);
    openPreview();
    Form1->SG->SetCells(1, fields::Recipient, QStringLiteral("Получатель"));
    Form1->cb->setFocus();
    Form1->cb->lineEdit()->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    stain();
    // Shift+Insert: the key filter lets no Ctrl+V through.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(Form1->cb->currentText(), kept);
    QVERIFY(redrawn());
    const QImage picture = Form3->iblank->picture;
    Form1->cb->setEditText(drawnAs);
    QCOMPARE(Form3->iblank->picture, picture);
}

void TestPreview::emptySizeRedrawsNothing()
{
    openPreview();
    Form1->cb->setFocus();
    Form1->cb->lineEdit()->end(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); // "1"
    stain();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); // ""
    QCOMPARE(Form1->cb->currentText(), QString());
    QVERIFY(!redrawn());
    // Other triggers still draw, at the default size.
    Form1->cbox->click();
    QVERIFY(redrawn());
}

void TestPreview::closeBoxReleasesTheButton()
{
    openPreview();
    Form3->close(); // its own close box
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form1->bpreview->isChecked());
    stain();
    Form1->SG->setFocus();
    Form1->SG->SetCurrent(1, 0);
    QTest::keyClick(Form1->SG, Qt::Key_A);
    QVERIFY(!redrawn());
    // One press shows it again.
    Form1->bpreview->click();
    QVERIFY(Form3->isVisible());
    QVERIFY(Form1->bpreview->isChecked());
}

void TestPreview::amountMessageOncePerText()
{
    openPreview();
    m_dlg->messages.clear();
    const QString message = QStringLiteral("Неверный формат суммы");
    const QString noted = QStringLiteral("Предварительный просмотр — неверный формат суммы");
    const auto redrawWith = [](const QString &amount) {
        Form1->SG->SetCells(1, fields::Amount, amount);
        stain();
        Form1->cbox->click();
        QVERIFY(redrawn());
    };
    const auto askForThePreview = [] {
        Form1->bpreview->click();
        Form1->bpreview->click();
        QVERIFY(Form3->isVisible());
    };
    // A redraw says it in the caption only, and draws the rest of the form.
    redrawWith(QStringLiteral("1.5"));
    QVERIFY(m_dlg->messages.isEmpty());
    QCOMPARE(Form3->windowTitle(), noted);
    askForThePreview();
    QCOMPARE(m_dlg->messages, QStringList(1, message));
    askForThePreview(); // the same text: no second box
    QCOMPARE(m_dlg->messages, QStringList(1, message));
    redrawWith(QStringLiteral("1.55")); // another text
    askForThePreview();
    QCOMPARE(m_dlg->messages, QStringList(2, message));
    redrawWith(QStringLiteral("155")); // mended
    QCOMPARE(Form3->windowTitle(), QStringLiteral("Предварительный просмотр"));
    askForThePreview();
    redrawWith(QStringLiteral("1.55")); // and spoilt again
    askForThePreview();
    QCOMPARE(m_dlg->messages, QStringList(3, message));
}

void TestPreview::amountToldWhenTheEditEnds_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QStringList>("end");
    // Each way of leaving the cell, with the preview shown and without it.
    const QList<std::pair<const char *, QStringList>> ends = {
        {"Enter", {u"Return"_s}},
        {"keypad Enter", {u"Num+Enter"_s}},
        {"Tab", {u"Tab"_s}},
        {"Shift+Tab", {u"Shift+Tab"_s}},
        {"Down", {u"Down"_s}},
        {"Up", {u"Up"_s}},
        {"a click on another cell", {u"click"_s}},
        {"a click into the size box", {u"size box"_s}},
    };
    for (const bool preview : {true, false})
        for (const auto &[name, keys] : ends)
            QTest::addRow("%s, %s", name, preview ? "preview shown" : "no preview") << preview << keys;
    QTest::newRow("the preview asked for") << false << QStringList{u"F5"_s};
}

// The box comes as the cell is left, by the end of the event loop's next
// turn, however the cell is left; once per text.
void TestPreview::amountToldWhenTheEditEnds()
{
    QFETCH(bool, preview);
    QFETCH(QStringList, end);
    m_dlg.reset(); // the real box, with its own event loop
    BoxWatcher boxes;
    boxes.onBox = PressEnterIn;
    if (preview)
        openPreview();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    ClickValueCell(fields::Payer);
    PressKeys({u"'Ivanov'"_s, u"Return"_s});
    ClickValueCell(fields::Amount);
    // Every key goes into the cell, and no box while they come.
    PressKeys({u"'12,3456'"_s});
    QVERIFY(Form1->SG->EditorOpen());
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), u"12,3456"_s);
    QVERIFY(boxes.texts.isEmpty());
    if (preview) {
        // The preview draws on and says what is wrong.
        QCOMPARE(Form3->windowTitle(), u"Предварительный просмотр — неверный формат суммы"_s);
        stain();
        PressKeys({u"Left"_s, u"Right"_s});
        QVERIFY(redrawn());
    }

    if (end.first() == u"click"_s)
        ClickValueCell(fields::Payer);
    else if (end.first() == u"size box"_s)
        ClickAt(Form1->cb->lineEdit(), Form1->cb->lineEdit()->rect().center());
    else
        PressKeys(end);
    // The box runs its own loop: it has come and gone once this turn is over.
    QCoreApplication::processEvents();
    QCOMPARE(boxes.texts, QStringList{u"Неверный формат суммы"_s});
    QVERIFY(!Form1->SG->EditorOpen());
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), u"12,3456"_s);

    // Opened and closed again on the same text: told already. (A window
    // manager gives the activation back after a box; offscreen has none.)
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->SG->setFocus();
    Form1->SG->SetCurrent(1, fields::Amount);
    PressKeys({u"F2"_s, u"Return"_s});
    Settle();
    QCOMPARE(boxes.texts.size(), 1);
}

void TestPreview::amountBoxClosedByKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("letGoInsideLoop");
    QTest::newRow("Enter, let go once the box is gone") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter, let go while its loop still runs") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape, let go once the box is gone") << int(Qt::Key_Escape) << false;
    QTest::newRow("Space on the button") << int(Qt::Key_Space) << true;
}

void TestPreview::amountBoxClosedByKey()
{
    QFETCH(int, key);
    QFETCH(bool, letGoInsideLoop);
    m_dlg.reset(); // the real box, with its own event loop
    openPreview();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    ClickValueCell(fields::Amount);
    PressKeys({u"'1,2,3'"_s});
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), QStringLiteral("1,2,3"));

    BoxWatcher boxes;
    int shown = 0;
    boxes.onBox = [&](QWidget *box) {
        ++shown;
        QTest::keyPress(QApplication::focusWidget(), Qt::Key(key));
        if (!letGoInsideLoop || shown > 1)
            return; // a box that comes again is closed without more keys
        // Let go where the platform sends it: inside the box while it is up,
        // else to the main window's focused widget.
        QWidget *target = box->isVisible() ? QApplication::focusWidget() : Form1->focusWidget();
        QTest::keyRelease(target, Qt::Key(key));
    };
    // Enter ends the edit: the box comes up once.
    PressKeys({u"Return"_s});
    if (!letGoInsideLoop)
        QTest::keyRelease(Form1->focusWidget(), Qt::Key(key));
    Settle();
    QCOMPARE(shown, 1); // the keys about the box bring it back no more
    QVERIFY(!Form1->SG->EditorOpen());
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), QStringLiteral("1,2,3"));
    QCOMPARE(boxes.texts, QStringList(1, QStringLiteral("Неверный формат суммы")));
}

void TestPreview::resizeWhileAmountBoxOpen()
{
    m_dlg.reset();
    BoxWatcher boxes;
    int shown = 0;
    bool drawnWhileOpen = false;
    boxes.onBox = [&](QWidget *) {
        if (++shown == 1) {
            stain();
            // Each size change runs the fit under the box's event loop.
            for (const QSize size : {QSize(700, 500), QSize(300, 600), QSize(640, 480)}) {
                Form3->resize(size);
                QTRY_COMPARE(Form3->iblank->picture.size(), FitPicture(size.width(), size.height()).size);
            }
            drawnWhileOpen = redrawn();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    Form1->SG->SetCells(1, fields::Amount, QStringLiteral("1.5"));
    openPreview(); // asked for with a malformed amount: the box
    QCOMPARE(shown, 1);
    // The picture follows the window while the box is up.
    QVERIFY(drawnWhileOpen);
    QCOMPARE(Form3->iblank->picture.size(), FitPicture(640, 480).size);
}

void TestPreview::qrCodeShown_data() { AddQrPaymentRows(true); }

void TestPreview::qrCodeShown()
{
    QFETCH(PaymentValues, values);
    QFETCH(QByteArray, payload);
    openPreview();
    // As on a desktop 1920 pixels wide.
    Form3->ShowAt(1920);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    TypePayment(values);
    QCOMPARE(Form1->SG->Cells(1, fields::Payer), values[fields::Payer]);
    const QImage before = Form3->iblank->picture;
    QVERIFY2(NoCodes(before).isEmpty(), qPrintable(NoCodes(before)));

    ClickMenuItem(Form1->N7, Form1->N8);
    QVERIFY(Form1->N8->isChecked());
    const QImage shown = Form3->iblank->picture;
    const QString mismatch = payload.isEmpty()
                                 ? NoCodes(shown)
                                 : PaymentCodesMismatch(shown, {PreviewScale, QPointF(0, 0)}, payload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(shown == before, payload.isEmpty());

    // Cleared again, the form is as it was.
    ClickMenuItem(Form1->N7, Form1->N8);
    QVERIFY(!Form1->N8->isChecked());
    QCOMPARE(Form3->iblank->picture, before);
    QVERIFY(m_dlg->messages.isEmpty());
}

// A preview too small for a pixel a module shows no code and says so in its
// caption and on the menu item; made larger, it shows the code again.
void TestPreview::qrCodeLeftOutOfASmallPreview()
{
    const QrPayment payment = QrPaymentNamed("the single tax payment");
    // A tax office's short name (not in the code) too long to print legibly:
    // the caption says so throughout.
    PaymentValues values = payment.values;
    values[fields::TaxShortName] = QStringLiteral("Межрайонная инспекция Федеральной налоговой службы России № 12 "
                                                  "по Тульской области, г Тула");
    openPreview();
    Form3->ShowAt(1920);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    TypePayment(values);
    ClickMenuItem(Form1->N7, Form1->N8);
    const QString name = QStringLiteral("Предварительный просмотр");
    const QString illegible =
        QStringLiteral("не поместится разборчиво: Сокр. наименование налогового органа");
    const QString title = name + QStringLiteral(" — ") + illegible;
    const QString plainTip = Form1->N8->statusTip();
    QCOMPARE(Form3->windowTitle(), title);

    Form3->resize(300, 240);
    QTRY_COMPARE(Form3->iblank->picture.width(), 300);
    QCOMPARE(Form3->windowTitle(),
             name + QStringLiteral(" — QR-код не помещается: увеличьте окно; ") + illegible);
    QVERIFY2(Form1->N8->statusTip().startsWith(QStringLiteral("QR-код не помещается в окно предпросмотра")),
             qPrintable(Form1->N8->statusTip()));
    QCOMPARE(Form1->N8->toolTip(), Form1->N8->statusTip());
    QVERIFY2(NoCodes(Form3->iblank->picture).isEmpty(), qPrintable(NoCodes(Form3->iblank->picture)));

    Form3->resize(944, 768);
    QTRY_COMPARE(Form3->iblank->picture.width(), 944);
    QCOMPARE(Form3->windowTitle(), title);
    QCOMPARE(Form1->N8->statusTip(), plainTip);
    const QString mismatch =
        PaymentCodesMismatch(Form3->iblank->picture, {PreviewScale, QPointF(0, 0)}, payment.typedPayload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Small again, then closed: nothing left to say.
    Form3->resize(300, 240);
    QTRY_VERIFY(Form3->windowTitle() != title);
    Form1->bpreview->click();
    QVERIFY(!Form3->isVisible());
    QCOMPARE(Form1->N8->statusTip(), plainTip);
    QVERIFY(m_dlg->messages.isEmpty());
}

// A preview window of its own, fed by a function and watched through its
// signals alone: it needs nothing of the main window.
void TestPreview::drawsWhatItIsFed()
{
    const QrPayment payment = QrPaymentNamed("the single tax payment");
    TForm3 preview;
    int asked = 0;
    preview.Input = [&] {
        ++asked;
        PaymentInput in;
        in.values = payment.values;
        in.qr = true;
        return in;
    };
    QSignalSpy leftOut(&preview, &TForm3::QrCodeLeftOut);
    QSignalSpy closed(&preview, &TForm3::ClosedByUser);
    preview.resize(944, 768);
    preview.show();
    QVERIFY(asked > 0);
    QVERIFY(!leftOut.isEmpty());
    QCOMPARE(leftOut.last().at(0).toBool(), false);
    const QString mismatch =
        PaymentCodesMismatch(preview.iblank->picture, {PreviewScale, QPointF(0, 0)}, payment.payload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    preview.resize(300, 240);
    QTRY_COMPARE(preview.iblank->picture.width(), 300);
    QCOMPARE(leftOut.last().at(0).toBool(), true);
    // Hidden, it leaves nothing out; only its own close box says it was closed.
    preview.hide();
    QCOMPARE(leftOut.last().at(0).toBool(), false);
    QVERIFY(closed.isEmpty());
    preview.show();
    preview.close();
    QCOMPARE(closed.size(), 1);
    QVERIFY(m_dlg->messages.isEmpty());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
