#pragma once
// Whole files read and written in one step, and a folder's names, for the
// journal tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

// A file that cannot be read reads as "<unreadable>", which no test writes.
inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every name in the folder, hidden ones too, sorted.
inline QStringList Listing(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
