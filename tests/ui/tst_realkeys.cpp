// The real program under an X server of its own, keys pressed with xdotool as
// a user presses them; what they typed comes back from the journal file the
// program writes when the user saves.
//
// A key list holds X key names ("Tab", "shift+Tab", "Down", "F2", "Return")
// and text to type in single quotes ("'abc'").

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "core/fields.h"
#include "core/journal.h"
#include "core/journalfile.h"
#include "tests/support/xserver.h"

using namespace Qt::StringLiterals;

using Values = QMap<int, QString>;

namespace {

// Bounds a hang, such as a window that never shows; no timing is checked.
constexpr int Patience = 60000;

// Where the tool panel's buttons sit, from the window's bottom-left corner.
constexpr int SaveButtonX = 65 + 35 / 2;
constexpr int ExitButtonX = 503 + 36 / 2;
constexpr int PanelMiddleFromBottom = 16;

} // namespace

class TestRealKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typedPaymentIsSaved_data();
    void typedPaymentIsSaved();

private:
    // Runs xdotool on the test's display; its output in out.
    void xdotool(const QStringList &args, QByteArray *out = nullptr);

    QString m_xdotool;
    QProcess m_xvfb;
    QString m_display;
};

void TestRealKeys::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed (Debian package xvfb): no X server to press keys in");
    m_xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    if (m_xdotool.isEmpty())
        QSKIP("xdotool is not installed (Debian package xdotool): no way to press real keys");
    StartXvfb(m_xvfb, xvfb, &m_display);
}

void TestRealKeys::cleanupTestCase()
{
    if (m_xvfb.state() == QProcess::NotRunning)
        return;
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(Patience)) {
        m_xvfb.kill();
        m_xvfb.waitForFinished(Patience);
    }
}

void TestRealKeys::xdotool(const QStringList &args, QByteArray *out)
{
    RunOnDisplay(m_xdotool, m_display, args, out);
}

void TestRealKeys::typedPaymentIsSaved_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<Values>("values");

    // The window opens with the keys in the grid, on its first value.
    const QStringList toGrid;
    const QStringList down14(14, u"Down"_s);
    QTest::newRow("typing") << toGrid + QStringList{u"'abc'"_s} << Values{{0, u"abc"_s}};
    QTest::newRow("F2 and Enter open the editor")
        << toGrid + QStringList{u"Down"_s, u"F2"_s, u"'x'"_s, u"Return"_s, u"Down"_s, u"Return"_s, u"'y'"_s}
        << Values{{1, u"x"_s}, {2, u"y"_s}};
    QTest::newRow("Tab ends the edit and goes down a row, into the status row too")
        << toGrid + down14 + QStringList{u"'x'"_s, u"Tab"_s, u"'77'"_s}
        << Values{{14, u"x"_s}, {fields::Status, u"77"_s}};
    QTest::newRow("shift+Tab ends the edit and goes up a row")
        << toGrid + QStringList{u"Down"_s, u"'a'"_s, u"shift+Tab"_s, u"'b'"_s}
        << Values{{0, u"b"_s}, {1, u"a"_s}};
    // The arrows pass the status row and change nothing there.
    QTest::newRow("Down and Up through the status row")
        << toGrid + down14 + QStringList{u"Down"_s, u"Down"_s, u"Up"_s, u"Up"_s, u"'x'"_s}
        << Values{{14, u"x"_s}};
    QTest::newRow("F4 opens the status list")
        << toGrid + down14 + QStringList{u"Down"_s, u"F4"_s, u"Down"_s, u"Return"_s, u"Down"_s, u"'5'"_s}
        << Values{{fields::Status, u"02"_s}, {fields::Amount, u"5"_s}};
}

void TestRealKeys::typedPaymentIsSaved()
{
    QFETCH(QStringList, keys);
    QFETCH(Values, values);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.remove(u"QT_FATAL_WARNINGS"_s);
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(dir.path());
    app.start(QStringLiteral(PD4SB_PROGRAM), {});
    QVERIFY(app.waitForStarted(Patience));
    // Whatever happens below, the program does not outlive the case.
    auto stop = qScopeGuard([&app] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(Patience);
        }
    });

    QByteArray found;
    xdotool({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(app.processId()),
             u"--name"_s, u"Quillo"_s},
            &found);
    if (QTest::currentTestFailed())
        return;
    const QString window = QString::fromLatin1(found.split('\n').first().trimmed());
    QVERIFY(!window.isEmpty());
    xdotool({u"windowfocus"_s, u"--sync"_s, window});

    for (const QString &k : keys) {
        if (k.size() >= 2 && k.startsWith(u'\'') && k.endsWith(u'\''))
            xdotool({u"type"_s, u"--delay"_s, u"20"_s, k.mid(1, k.size() - 2)});
        else
            xdotool({u"key"_s, k});
        if (QTest::currentTestFailed())
            return;
    }

    QByteArray geometry;
    xdotool({u"getwindowgeometry"_s, u"--shell"_s, window}, &geometry);
    int height = 0;
    for (const QByteArray &l : geometry.split('\n'))
        if (l.startsWith("HEIGHT="))
            height = l.mid(7).toInt();
    QVERIFY(height > PanelMiddleFromBottom);
    const QString panelY = QString::number(height - PanelMiddleFromBottom);
    // Save to the journal, which writes the file at once; the close then
    // finds nothing unwritten and asks nothing.
    xdotool(
        {u"mousemove"_s, u"--window"_s, window, QString::number(SaveButtonX), panelY, u"click"_s, u"1"_s});
    xdotool(
        {u"mousemove"_s, u"--window"_s, window, QString::number(ExitButtonX), panelY, u"click"_s, u"1"_s});
    QVERIFY2(app.waitForFinished(Patience), "the program did not close");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()), QString());

    QFile file(dir.filePath(JournalFileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    JournalTable journal;
    ParseJournal(file.readAll(), journal);
    QCOMPARE(EntryCount(journal), 1);
    for (int r = 0; r < fields::Date; ++r)
        QVERIFY2(journal[0].s[size_t(r + 1)] == values.value(r),
                 qPrintable(u"row %1: '%2', expected '%3'"_s.arg(r).arg(journal[0].s[size_t(r + 1)],
                                                                        values.value(r))));
}

QTEST_GUILESS_MAIN(TestRealKeys)
#include "tst_realkeys.moc"
