#pragma once
// journal_probe run as a user of the program would run it: as an
// unprivileged user where the test runs as root (root ignores file
// permissions), and, for the fault tests, under a wrapper such as strace.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

// The probe's key=value report, or "failure" with its errors when it failed.
inline QHash<QString, QString> ProbeReport(QProcess &p)
{
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {{QStringLiteral("failure"), QString::fromLocal8Bit(p.readAllStandardError())}};
    QHash<QString, QString> out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const auto eq = line.indexOf(u'=');
        out.insert(line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
    return out;
}

// Leak checks cannot run under a tracer: a traced program does without them.
inline QProcessEnvironment WithoutLeakChecks(QProcessEnvironment env)
{
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return env;
}

class Probe {
public:
    // A copy of the probe in folder (which everyone may enter), so that the
    // unprivileged user can reach it wherever the build lives.
    Probe(const QString &folder, const QString &probe) : m_folder(folder)
    {
        m_probe = QDir(folder).filePath(QStringLiteral("probe"));
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                         | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                         | QFile::ExeOther;
        if (!QFile::copy(probe, m_probe)
            || !QFile::setPermissions(folder, all & ~(QFile::WriteGroup | QFile::WriteOther))) {
            m_whyNot = QStringLiteral("cannot set the probe up in ") + folder;
            return;
        }
        QFile::setPermissions(m_probe, QFile::permissions(m_probe) | QFile::ExeOther | QFile::ReadOther);
        if (geteuid() == 0) {
            m_setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (m_setpriv.isEmpty())
                m_whyNot = QStringLiteral("setpriv is not installed here");
        }
    }

    // Empty when the probe can run unprivileged here.
    const QString &whyNot() const { return m_whyNot; }
    bool asRoot() const { return !m_setpriv.isEmpty(); }
    // The copy of the probe that every user may run.
    const QString &program() const { return m_probe; }

    // The command line that runs the probe with args; unprivileged, unless
    // privileged is set (root then stays root: a second user).
    QStringList command(const QStringList &args, bool privileged = false) const
    {
        if (m_setpriv.isEmpty() || privileged)
            return QStringList{m_probe} + args;
        return QStringList{m_setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), m_probe}
               + args;
    }

    // Starts wrapper + the probe's command line (not waiting for it).
    void start(QProcess &p, const QStringList &args, const QStringList &wrapper = {}, bool privileged = false,
               const QProcessEnvironment &env = {}) const
    {
        const QStringList line = wrapper + command(args, privileged);
        QProcessEnvironment e = env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env;
        if (!wrapper.isEmpty() && QFileInfo(wrapper.first()).fileName() == QStringLiteral("strace"))
            e = WithoutLeakChecks(e);
        p.setProcessEnvironment(e);
        p.start(line.first(), line.mid(1));
    }

    // Runs it to its end: the report (see ProbeReport), empty when it did not finish.
    QHash<QString, QString> run(const QStringList &args, const QStringList &wrapper = {},
                                bool privileged = false) const
    {
        QProcess p;
        start(p, args, wrapper, privileged);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return ProbeReport(p);
    }

private:
    QString m_folder;
    QString m_probe;
    QString m_setpriv;
    QString m_whyNot;
};
