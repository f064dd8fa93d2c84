#pragma once
// Runs a program to its end and keeps what it printed, for tests that drive
// the command-line tools and the system's own.

#include <QProcess>
#include <QString>
#include <QStringList>

struct ProcessRun {
    int exitCode = -1; // -1 when it crashed or did not finish in time
    QString out;
    QString err;
};

inline ProcessRun RunProcess(const QString &program, const QStringList &args, const QString &cwd = QString(),
                             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                             int ms = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        r.err = program + QStringLiteral(" crashed or did not finish");
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
