#pragma once
// A folder that takes no new files while the files in it may still be
// written, for as long as the object lives: an immutable folder on Linux
// (which binds root too), and the same under Wine; on Windows itself a
// folder whose access list denies adding files. isClosed() is proven by a
// file that could not be made.

#include <QString>

class ClosedFolder {
public:
    explicit ClosedFolder(QString folder);
    ~ClosedFolder();
    ClosedFolder(const ClosedFolder &) = delete;
    ClosedFolder &operator=(const ClosedFolder &) = delete;

    bool isClosed() const { return m_closed; }
    const QString &whyNot() const { return m_whyNot; }

private:
    // Asks the system to close or open the folder; false when it cannot be asked.
    bool ask(bool close);
    // Waits until the folder takes new files or not, as asked: the change
    // may come from another process that is not waited for.
    bool becomes(bool takesNewFiles) const;
    bool takesNewFiles() const;
    QString probePath() const;

    QString m_folder;
    bool m_closed = false;
    QString m_whyNot;
};
