#pragma once
// Real users for the journal's sharing tests, made with useradd once per
// machine (the tests run as root there): two users in one group, as people
// who share a folder of payments are.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace testusers {

inline const QString Group = QStringLiteral("pd4sbshare");
inline const QStringList Names{QStringLiteral("pd4sbanna"), QStringLiteral("pd4sbboris")};

// Empty when both users are there; otherwise why not.
inline QString Ensure()
{
    if (geteuid() != 0)
        return QStringLiteral("making users needs root");
    auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run(QStringLiteral("groupadd"), {QStringLiteral("-f"), Group}))
        return QStringLiteral("groupadd failed");
    for (const QString &name : Names) {
        // Each user's own group too, for files made outside the shared one.
        if (!run(QStringLiteral("groupadd"), {QStringLiteral("-f"), name}))
            return QStringLiteral("groupadd failed for ") + name;
        if (run(QStringLiteral("id"), {QStringLiteral("-u"), name}))
            continue;
        if (!run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), Group,
                                             QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), name}))
            return QStringLiteral("useradd failed for ") + name;
    }
    return {};
}

// The command line that runs program with args as user, under the umask
// given (its groups from the user database).
inline QStringList As(const QString &user, int umask, const QString &program, const QStringList &args)
{
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + user,
                       QStringLiteral("--regid=") + Group, QStringLiteral("--init-groups"), QStringLiteral("--"),
                       QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("umask %1 && exec \"$0\" \"$@\"").arg(umask, 3, 8, QLatin1Char('0')), program}
           + args;
}

// As As(), but with the user's own group (root's for root) as the group of
// the files the program makes, the shared group only among its groups, as
// for a user whose account was made with a group of its own.
inline QStringList AsOwnGroup(const QString &user, int umask, const QString &program, const QStringList &args)
{
    QStringList line = As(user, umask, program, args);
    line[2] = QStringLiteral("--regid=") + user;
    return line;
}

} // namespace testusers
