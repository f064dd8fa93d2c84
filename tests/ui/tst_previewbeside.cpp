// The preview beside the main window on a real X server, on a screen of the
// size the test is started with (PD4SB_XVFB_SCREEN, see tests/xvfb.sh).

#include <QProcess>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "tests/support/keys.h"
#include "tests/support/strict.h"
#include "tests/support/windows.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

namespace {

QString xprop(WId window, const QString &property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("xprop failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1×%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

class TestPreviewBeside : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void besideTheMainWindow();

private:
    std::unique_ptr<Windows> m_w;
};

void TestPreviewBeside::init()
{
    FailOnUnexpectedWarnings();
    m_w = std::make_unique<Windows>();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
}

void TestPreviewBeside::cleanup() { m_w.reset(); }

void TestPreviewBeside::besideTheMainWindow()
{
    const QRect screen = Form1->screen()->availableGeometry();
    QVERIFY2(screen.width() >= 1366, qPrintable(describe(screen)));
    const QRect mainBefore = Form1->frameGeometry();
    PressKeys({QStringLiteral("F5")});
    QVERIFY(Form1->bpreview->isChecked());
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    // The keys stay with the main window.
    QTRY_COMPARE(QApplication::activeWindow(), Form1);

    const QRect main = Form1->frameGeometry();
    const QRect preview = Form3->frameGeometry();
    const QString where = QStringLiteral("screen %1, main window %2, preview %3")
                              .arg(describe(screen), describe(main), describe(preview));
    qInfo("%s", qPrintable(where));
    QCOMPARE(main, mainBefore); // the main window stays where it was
    QVERIFY2(!main.intersects(preview), qPrintable(where));
    QVERIFY2(screen.contains(main), qPrintable(where));
    QVERIFY2(screen.contains(preview), qPrintable(where));
    // The picture follows the window's size.
    QCOMPARE(Form3->iblank->picture.width(), Form3->iblank->width());
    QVERIFY(Form3->iblank->picture.height() <= Form3->iblank->height());

    // Not owned by the main window: a window manager keeps an owned window
    // (WM_TRANSIENT_FOR, on Windows the owner) above its owner.
    QVERIFY(!Form3->parentWidget());
    QVERIFY(!Form3->windowHandle()->transientParent());
    const QString transient = xprop(Form3->winId(), QStringLiteral("WM_TRANSIENT_FOR"));
    QVERIFY2(transient.contains(QStringLiteral("not found")), qPrintable(transient));

    // Either window comes forward when activated.
    Form3->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Form3);
    Form1->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
    QVERIFY(Form3->isVisible());
}

QTEST_MAIN(TestPreviewBeside)
#include "tst_previewbeside.moc"
