// The real program ended from outside, under an X server and a window
// manager of the test's own: a logout's SIGTERM, a hang-up, the X server
// gone, the window destroyed by another program, a kill. The payment typed
// and not saved is offered at the next start, and the journal's lock is free.

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "core/fields.h"
#include "core/filelock.h"
#include "core/journal.h"
#include "core/journalfile.h"
#include "core/recoveryfile.h"
#include "tests/support/xserver.h"
#include "ui/globals.h"

using namespace Qt::StringLiterals;

namespace {

// Bounds a hang, such as a window that never shows; no timing is checked.
constexpr int Patience = 60000;

enum class End { Term, HangUp, XGone, WindowDestroyed, Kill };

// Stops a process of the test's own, politely first.
void Stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(Patience)) {
        p.kill();
        p.waitForFinished(Patience);
    }
}

} // namespace

Q_DECLARE_METATYPE(End)

class TestOutsideEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void typedPaymentOutlivesTheEnd_data();
    void typedPaymentOutlivesTheEnd();

private:
    void startX();
    void stopX();
    bool windowManagerReady();
    void startProgram(QProcess &app, const QString &dir);
    // Runs xdotool on the test's display; its output in out.
    void xdotool(const QStringList &args, QByteArray *out = nullptr);
    // The program's visible windows, the oldest first.
    QStringList windowsOf(const QProcess &app, const QString &name = {});
    // Waits for the main window (its title names the program's maker) and gives it the keys.
    void mainWindow(const QProcess &app, QString *window = nullptr);

    QString m_xvfbPath;
    QString m_xdotool;
    QString m_openboxPath;
    QString m_xprop;
    QProcess m_xvfb;
    QProcess m_openbox;
    QString m_display;
};

void TestOutsideEnd::initTestCase()
{
    m_xvfbPath = QStandardPaths::findExecutable(u"Xvfb"_s);
    m_xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    m_openboxPath = QStandardPaths::findExecutable(u"openbox"_s);
    m_xprop = QStandardPaths::findExecutable(u"xprop"_s);
    if (m_xvfbPath.isEmpty() || m_xdotool.isEmpty() || m_openboxPath.isEmpty() || m_xprop.isEmpty())
        QSKIP("Xvfb, xdotool, openbox or xprop is not installed (scripts/setup.sh --test installs them)");
    // The recovery file's folder is named after the program, as it names itself.
    QCoreApplication::setApplicationName(ApplicationTitle);
}

void TestOutsideEnd::cleanup() { stopX(); }

void TestOutsideEnd::startX()
{
    StartXvfb(m_xvfb, m_xvfbPath, &m_display);
    if (QTest::currentTestFailed())
        return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    m_openbox.setProcessEnvironment(env);
    m_openbox.setStandardOutputFile(QProcess::nullDevice());
    m_openbox.setStandardErrorFile(QProcess::nullDevice());
    m_openbox.start(m_openboxPath, {u"--sm-disable"_s});
    QVERIFY2(m_openbox.waitForStarted(Patience), "openbox did not start");
    // Its windows are managed once it names itself on the root window; one
    // that gave up on a display just made is started again.
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerReady(), Patience);
}

bool TestOutsideEnd::windowManagerReady()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    p.setProcessEnvironment(env);
    if (m_openbox.state() == QProcess::NotRunning) {
        m_openbox.start(m_openboxPath, {u"--sm-disable"_s});
        m_openbox.waitForStarted(Patience);
    }
    p.start(m_xprop, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
    // A look that does not answer soon is made again.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.readAllStandardOutput().contains("window id");
}

void TestOutsideEnd::stopX()
{
    Stop(m_openbox);
    Stop(m_xvfb);
}

void TestOutsideEnd::startProgram(QProcess &app, const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"XDG_DATA_HOME"_s, dir + u"/data"_s);
    env.remove(u"QT_FATAL_WARNINGS"_s);
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(dir);
    app.start(QStringLiteral(PD4SB_PROGRAM), {});
    QVERIFY(app.waitForStarted(Patience));
}

void TestOutsideEnd::xdotool(const QStringList &args, QByteArray *out)
{
    RunOnDisplay(m_xdotool, m_display, args, out);
}

QStringList TestOutsideEnd::windowsOf(const QProcess &app, const QString &name)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    p.setProcessEnvironment(env);
    // Asked again until it answers: it finds nothing (status 1) until a
    // window shows, and fails on one that goes while it looks.
    QStringList args{u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(app.processId())};
    if (!name.isEmpty())
        args << u"--name"_s << name;
    p.start(m_xdotool, args);
    p.waitForFinished(Patience);
    QStringList found;
    for (const QByteArray &l : p.readAllStandardOutput().split('\n'))
        if (!l.trimmed().isEmpty())
            found << QString::fromLatin1(l.trimmed());
    return found;
}

void TestOutsideEnd::mainWindow(const QProcess &app, QString *window)
{
    QStringList found;
    QTRY_VERIFY_WITH_TIMEOUT(!(found = windowsOf(app, u"Quillo"_s)).isEmpty(), Patience);
    xdotool({u"windowactivate"_s, u"--sync"_s, found.first()});
    if (window)
        *window = found.first();
}

void TestOutsideEnd::typedPaymentOutlivesTheEnd_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<QStringList>("opened"); // keys that open something first
    QTest::addColumn<bool>("written");       // waits for the file before the end

    const QStringList question{u"ctrl+q"_s}; // the close's question about the payment
    const QStringList preview{u"F5"_s};
    QTest::newRow("SIGTERM") << End::Term << QStringList() << false;
    QTest::newRow("SIGTERM, the close's question open") << End::Term << question << false;
    QTest::newRow("SIGTERM, the preview open") << End::Term << preview << false;
    QTest::newRow("SIGHUP") << End::HangUp << QStringList() << false;
    QTest::newRow("SIGHUP, the close's question open") << End::HangUp << question << false;
    QTest::newRow("the X server gone") << End::XGone << QStringList() << true;
    QTest::newRow("the window destroyed") << End::WindowDestroyed << QStringList() << true;
    QTest::newRow("the window destroyed, the preview open") << End::WindowDestroyed << preview << true;
    QTest::newRow("SIGKILL") << End::Kill << QStringList() << true;
}

void TestOutsideEnd::typedPaymentOutlivesTheEnd()
{
    QFETCH(End, end);
    QFETCH(QStringList, opened);
    QFETCH(bool, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_DATA_HOME", (dir.path() + u"/data"_s).toLocal8Bit());
    const QString journal = dir.filePath(JournalFileName);
    const QString recovery = RecoveryPath(journal);
    startX();
    if (QTest::currentTestFailed())
        return;

    QProcess app;
    startProgram(app, dir.path());
    auto stop = qScopeGuard([&app] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(Patience);
        }
    });
    QString window;
    mainWindow(app, &window);
    if (QTest::currentTestFailed())
        return;
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"abc"_s});
    // Every key taken before the end: the file holds all that was typed.
    if (written)
        QTRY_VERIFY_WITH_TIMEOUT(ReadRecovery(recovery).has_value() && ReadRecovery(recovery)->values[0] == u"abc"_s,
                                 Patience);
    for (const QString &k : opened)
        xdotool({u"key"_s, k});
    if (!opened.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(windowsOf(app).size() >= 2, Patience);

    switch (end) {
    case End::Term:
        ::kill(pid_t(app.processId()), SIGTERM);
        break;
    case End::HangUp:
        ::kill(pid_t(app.processId()), SIGHUP);
        break;
    case End::XGone:
        stopX();
        break;
    case End::WindowDestroyed:
        xdotool({u"windowclose"_s, window});
        break;
    case End::Kill:
        ::kill(pid_t(app.processId()), SIGKILL);
        break;
    }
    QVERIFY2(app.waitForFinished(Patience), "the program lives on");
    if (end == End::Term || end == End::HangUp || end == End::WindowDestroyed) {
        // Ended as it ends itself, saying nothing.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()), QString());
    }
    QVERIFY(!FileLockHeld(journal + u".lock"_s));
    const std::optional<RecoveredPayment> kept = ReadRecovery(recovery);
    QVERIFY(kept);
    QCOMPARE(kept->values[0], u"abc"_s);

    // The next start offers it before anything else; «Да» brings it back,
    // and a save puts it into the journal.
    if (end == End::XGone)
        startX();
    QProcess again;
    startProgram(again, dir.path());
    auto stopAgain = qScopeGuard([&again] {
        if (again.state() != QProcess::NotRunning) {
            again.kill();
            again.waitForFinished(Patience);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(windowsOf(again).size() == 1, Patience);
    const QString box = windowsOf(again).first();
    xdotool({u"windowactivate"_s, u"--sync"_s, box});
    xdotool({u"key"_s, u"Return"_s});
    mainWindow(again);
    if (QTest::currentTestFailed())
        return;
    xdotool({u"key"_s, u"ctrl+s"_s, u"ctrl+q"_s});
    QVERIFY2(again.waitForFinished(Patience), "the program did not close");
    QCOMPARE(again.exitCode(), 0);
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    JournalTable saved;
    ParseJournal(file.readAll(), saved);
    QCOMPARE(EntryCount(saved), 1);
    QCOMPARE(saved[0].s[1], u"abc"_s);
    QVERIFY(!QFileInfo::exists(recovery));
}

QTEST_GUILESS_MAIN(TestOutsideEnd)
#include "tst_outsideend.moc"
