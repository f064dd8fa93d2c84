// The preview's boxes and the size box under a real X server, with key
// presses that xdotool sends through it as a keyboard would.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

#include "core/fields.h"
#include "render/page.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/settle.h"
#include "tests/support/strict.h"
#include "tests/support/windows.h"
#include "ui/stringgrid.h"

namespace {

void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QVERIFY2(p.waitForFinished(30000) && p.exitCode() == 0, p.readAllStandardError().constData());
}

void typeKeys(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// A window manager gives the focus back to the main window when a box has
// gone; this X server runs none.
void focusMainWindow()
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(Form1->winId())});
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
}

void stain() { Form3->iblank->picture.fill(Qt::red); }

bool redrawn()
{
    const QImage &p = Form3->iblank->picture;
    return !p.isNull() && p.pixelColor(p.width() / 3, p.height() / 7) != QColor(Qt::red);
}

const QString AmountMessage = QStringLiteral("Неверный формат суммы");

} // namespace

class TestRealInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sizeBoxTakesDigitsOnly_data();
    void sizeBoxTakesDigitsOnly();
    void amountTypedSlowlyWithThePreview();
    void resizeWhileAmountBoxOpen();

private:
    void activate(QWidget *focus);
    std::unique_ptr<Windows> m_w;
};

void TestRealInput::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QFAIL("xdotool is missing: scripts/setup.sh --test installs it");
}

void TestRealInput::init()
{
    FailOnUnexpectedWarnings();
    m_w = std::make_unique<Windows>();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestRealInput::cleanup() { m_w.reset(); }

// The main window active with the focus on `focus`, as a click would leave it.
void TestRealInput::activate(QWidget *focus)
{
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    focus->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focus);
}

void TestRealInput::sizeBoxTakesDigitsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("letters") << QStringLiteral("ab") << QString();
    QTest::newRow("point") << QStringLiteral(".") << QString();
    QTest::newRow("minus") << QStringLiteral("-") << QString();
    QTest::newRow("space") << QStringLiteral(" ") << QString();
    QTest::newRow("leading zero") << QStringLiteral("05") << QStringLiteral("05");
    QTest::newRow("digits among others") << QStringLiteral("1x.2") << QStringLiteral("12");
}

void TestRealInput::sizeBoxTakesDigitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Form1->cb->lineEdit()->clear();
    activate(Form1->cb);
    typeKeys(typed);
    if (kept.size() == 2) {
        QTRY_COMPARE(Form1->cb->currentText(), kept);
        return;
    }
    // A digit after them shows that every key before it has been through.
    typeKeys(QStringLiteral("9"));
    QTRY_COMPARE(Form1->cb->currentText(), kept + QStringLiteral("9"));
    // Backspace is taken too.
    xdotool({QStringLiteral("key"), QStringLiteral("BackSpace")});
    QTRY_COMPARE(Form1->cb->currentText(), kept);
}

void TestRealInput::amountTypedSlowlyWithThePreview()
{
    Form1->bpreview->click();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    activate(Form1->SG);
    Form1->SG->SetCurrent(1, fields::Amount);

    BoxWatcher boxes;
    boxes.onBox = [](QWidget *box) {
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY(!box->isVisible());
        focusMainWindow();
    };
    // At a key each 120 ms, as an accountant types: no box takes a key.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("1 234,56")});
    QTRY_COMPARE(Form1->SG->Cells(1, fields::Amount), QStringLiteral("1 234,56"));
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(Form3->windowTitle().endsWith(QStringLiteral("неверный формат суммы")));
    // Enter ends the edit: the one box.
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE(boxes.texts, QStringList(1, AmountMessage));
    Settle();
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(Form1->SG->Cells(1, fields::Amount), QStringLiteral("1 234,56"));
}

void TestRealInput::resizeWhileAmountBoxOpen()
{
    BoxWatcher boxes;
    int shown = 0;
    bool drawnWhileOpen = false;
    boxes.onBox = [&](QWidget *box) {
        if (++shown == 1) {
            stain();
            for (const QSize size : {QSize(700, 500), QSize(300, 600), QSize(640, 480)}) {
                Form3->resize(size);
                QTRY_COMPARE(Form3->iblank->size(), size);
            }
            drawnWhileOpen = redrawn();
        }
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(!box->isVisible());
    };
    Form1->SG->SetCells(1, fields::Amount, QStringLiteral("1.5"));
    activate(Form1->SG);
    Form1->bpreview->click(); // asked for with a malformed amount: the box
    QCOMPARE(shown, 1);
    // The picture follows the window while the box is up.
    QVERIFY(drawnWhileOpen);
    QCOMPARE(Form3->iblank->picture.size(), FitPicture(640, 480).size);
}

QTEST_MAIN(TestRealInput)
#include "tst_realinput.moc"
