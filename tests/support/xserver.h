#pragma once
// An X server of a test's own and the X clients run on it, for the tests
// that drive the real program as a user does.

#include <QProcess>
#include <QStringList>
#include <QtTest>

// Bounds a hang, such as a window that never shows; no timing is checked.
constexpr int XPatience = 60000;

// Starts Xvfb, which picks a free display; its name (":5") in display.
inline void StartXvfb(QProcess &xvfb, const QString &program, QString *display)
{
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QVERIFY2(xvfb.waitForStarted(XPatience), "Xvfb did not start");
    while (!xvfb.canReadLine())
        QVERIFY2(xvfb.waitForReadyRead(XPatience), "Xvfb told no display number");
    *display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine().trimmed());
}

// Runs an X client (xdotool, say) on the display to its end, which must be a
// success; its output in out.
inline void RunOnDisplay(const QString &program, const QString &display, const QStringList &args,
                         QByteArray *out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(XPatience)) {
        p.kill();
        p.waitForFinished(XPatience);
        QFAIL(qPrintable(program + QStringLiteral(" did not finish: ") + args.join(u' ')));
    }
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(program + u' ' + args.join(u' ') + QStringLiteral(": ")
                        + QString::fromLocal8Bit(p.readAllStandardError())));
    if (out)
        *out = p.readAllStandardOutput();
}
