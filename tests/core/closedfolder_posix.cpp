/*
 * Runs chattr on the folder itself and waits up to a minute; a failed start, a crash or a nonzero
 * exit code all count as a refusal.
 */
#include "tests/core/closedfolder.h"

#include <QProcess>

namespace {

bool Chattr(const QString &flag, const QString &folder)
{
    QProcess p;
    p.start(QStringLiteral("chattr"), {flag, folder});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool ClosedFolder::ask(bool close)
{
    if (Chattr(close ? QStringLiteral("+i") : QStringLiteral("-i"), m_folder))
        return true;
    m_whyNot = QStringLiteral("chattr +i needs root and a file system that has it");
    return false;
}
