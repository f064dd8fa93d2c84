#pragma once
// The BIK directory the tests check against: a small ED807 in Windows-1251,
// compiled in as the resource :/bik/20240301_ED807_full.xml, and its zip
// packed by the zip program as the Bank of Russia packs it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A file's bytes; empty when it cannot be read.
inline QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file made to hold exactly bytes.
inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The fixture written into dir under its published name; its path.
inline QString WriteBikFixture(const QString &dir)
{
    const QString path = dir + QStringLiteral("/20240301_ED807_full.xml");
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(":/bik/20240301_ED807_full.xml"), path))
        return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// The fixture deflated into a zip of one member; empty without zip.
inline QString ZipBikFixture(const QString &dir)
{
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString xml = WriteBikFixture(dir);
    if (zip.isEmpty() || xml.isEmpty())
        return {};
    const QString out = dir + QStringLiteral("/20240301_ED807_full.xml.zip");
    QFile::remove(out);
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(zip, {QStringLiteral("-q"), QStringLiteral("-9"), out, QStringLiteral("20240301_ED807_full.xml")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return out;
}
