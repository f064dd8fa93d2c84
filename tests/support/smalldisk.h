#pragma once
// A real full disk: a small tmpfs mounted for one test and filled to its
// last byte on demand. Mounting needs root (CI runs as root); whyNot() says
// why there is none, for the test to skip with. The destructor unmounts it,
// also when the test failed half way.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

class SmallDisk {
public:
    explicit SmallDisk(const QString &size = QStringLiteral("128k"))
    {
        if (!m_dir.isValid()) {
            m_whyNot = QStringLiteral("no temporary folder for the mount point");
            return;
        }
        if (geteuid() != 0) {
            m_whyNot = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        const QString error = Run(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                   QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()});
        if (!error.isEmpty())
            m_whyNot = QStringLiteral("cannot mount a tmpfs here: ") + error;
        else
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted && !Run(QStringLiteral("umount"), {m_dir.path()}).isEmpty())
            Run(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    static QString FillerName() { return QStringLiteral("filler"); }

    // Writes a filler file until the disk refuses the last byte, then frees
    // room bytes of it again. False when the disk never filled up.
    bool fill(qint64 room = 0)
    {
        QFile filler(filePath(FillerName()));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        filler.close();
        return room == 0 || filler.resize(filler.size() - room);
    }
    void empty() { QFile::remove(filePath(FillerName())); }
    // Mounts it again with options such as "ro" or "rw".
    bool remount(const QString &options)
    {
        return Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + options, m_dir.path()})
            .isEmpty();
    }

private:
    // The command's complaint, empty when it succeeded.
    static QString Run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000))
            return QStringLiteral("%1 did not finish").arg(program);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return err.isEmpty() ? QStringLiteral("%1 failed").arg(program) : err;
        }
        return {};
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};
