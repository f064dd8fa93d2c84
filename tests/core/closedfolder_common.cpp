#include "tests/core/closedfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

ClosedFolder::ClosedFolder(QString folder) : m_folder(std::move(folder))
{
    if (!ask(true))
        return;
    if (!becomes(false)) {
        ask(false);
        m_whyNot = QStringLiteral("the folder still takes new files here");
        return;
    }
    m_closed = true;
}

ClosedFolder::~ClosedFolder()
{
    if (m_closed && ask(false))
        becomes(true);
}

bool ClosedFolder::becomes(bool takes) const
{
    QDeadlineTimer patience(10000);
    while (takesNewFiles() != takes) {
        if (patience.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool ClosedFolder::takesNewFiles() const
{
    QFile probe(QDir(m_folder).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}
