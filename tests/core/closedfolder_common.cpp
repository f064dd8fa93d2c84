/*
 * Asks the system to close the folder on construction and to open it on destruction, and after
 * each request polls by making a probe file until the folder behaves as asked.
 */
#include "tests/core/closedfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

ClosedFolder::ClosedFolder(QString folder) : m_folder(std::move(folder))
{
    const QString probe = probePath();
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!ask(true))
            return;
        if (!becomes(false)) {
            // Undone before the reason is set, since a failing ask() writes m_whyNot too.
            ask(false);
            m_whyNot = QStringLiteral("the folder still takes new files here");
            return;
        }
        // A probe left behind also makes NewOnly fail, so a refusal proves the folder closed only
        // when no probe is there.
        if (!QFile::exists(probe)) {
            m_closed = true;
            return;
        }
        // It closed between the probe's making and its removal: opened again to remove it.
        ask(false);
        QDeadlineTimer patience(10000);
        while (!QFile::remove(probe) && !patience.hasExpired())
            QThread::msleep(10);
    }
    m_whyNot = QStringLiteral("the folder kept closing on the probe file");
}

ClosedFolder::~ClosedFolder()
{
    // A folder that was never closed is left alone.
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

QString ClosedFolder::probePath() const { return QDir(m_folder).filePath(QStringLiteral("probe")); }

bool ClosedFolder::takesNewFiles() const
{
    QFile probe(probePath());
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}
