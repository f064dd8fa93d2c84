#include "tests/core/closedfolder.h"

#include <QDir>
#include <QProcess>

#include <windows.h>

namespace {

using UnixFileName = char *(CDECL *)(LPCWSTR);

// Under Wine the folder is a Linux one: Linux's own chattr closes it there.
QString UnixPath(const QString &folder)
{
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!unixFileName)
        return {};
    char *name = unixFileName(QDir::toNativeSeparators(folder).toStdWString().c_str());
    if (!name)
        return {};
    const QString path = QString::fromLocal8Bit(name);
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

// Wine cannot wait for a Linux program it starts: its work is waited for instead.
bool Chattr(const QString &flag, const QString &unixFolder)
{
    return QProcess::startDetached(QStringLiteral("Z:\\usr\\bin\\chattr"), {flag, unixFolder});
}

} // namespace

bool ClosedFolder::ask(bool close)
{
    const QString unixFolder = UnixPath(m_folder);
    if (unixFolder.isEmpty()) {
        m_whyNot = QStringLiteral("a folder is closed to new files under Wine only");
        return false;
    }
    if (Chattr(close ? QStringLiteral("+i") : QStringLiteral("-i"), unixFolder))
        return true;
    m_whyNot = QStringLiteral("Linux's chattr could not be started from Wine here");
    return false;
}
