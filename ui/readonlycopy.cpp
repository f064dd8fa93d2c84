// A second program on a journal that another one holds: it says so in its
// caption, follows what the holder writes, keeps a typed payment in a file of
// the user's choice, and takes the journal once the holder lets it go.

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "core/journal.h"
#include "core/journalfile.h"
#include "ui/dialogs.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/stringgrid.h"

namespace {

const QString Caption = QStringLiteral("Quillo: ПД-4сб (налог) ред. 20.05.2010");

// Often enough that a holder killed without a word is noticed soon.
constexpr int LockPollMs = 2000;
// A save replaces the file in a few steps: read once they are over.
constexpr int FollowDelayMs = 100;

} // namespace

void TForm1::updateCaption()
{
    setWindowTitle(m_session.readOnly() ? Caption + QStringLiteral(" — только чтение") : Caption);
}

void TForm1::startFollowing()
{
    m_followDelay = new QTimer(this);
    m_followDelay->setSingleShot(true);
    m_followDelay->setInterval(FollowDelayMs);
    connect(m_followDelay, &QTimer::timeout, this, [this] { FollowJournal(); });
    m_lockPoll = new QTimer(this);
    m_lockPoll->setInterval(LockPollMs);
    connect(m_lockPoll, &QTimer::timeout, this, [this] {
        if (m_session.file().lock())
            FollowJournal();
    });
    m_lockPoll->start();
    // The folder sees the file replaced; the poll sees the holder's lock go.
    m_watcher = new QFileSystemWatcher(this);
    const QFileInfo journal(m_session.file().path());
    m_watcher->addPath(journal.absolutePath());
    if (journal.exists())
        m_watcher->addPath(journal.absoluteFilePath());
    const auto changed = [this] { m_followDelay->start(); };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

void TForm1::FollowJournal()
{
    if (!m_watcher) // the journal is this program's own now
        return;
    // A replaced file is a new one to watch.
    const QFileInfo journal(m_session.file().path());
    if (journal.exists() && !m_watcher->files().contains(journal.absoluteFilePath()))
        m_watcher->addPath(journal.absoluteFilePath());
    const bool taken = !m_session.file().readOnly() || m_session.file().lock();
    const JournalLoadResult r = m_session.file().load(Journal);
    if (ViewMode == ViewJournal)
        TableToView();
    if (!taken)
        return;
    delete m_watcher;
    m_watcher = nullptr;
    m_lockPoll->stop();
    m_followDelay->stop();
    updateCaption();
    updateCommands();
    // A holder killed in the middle of a write left it to be put right here.
    QStringList said{QStringLiteral("Журнал %1 освободился: другая программа его закрыла.")
                         .arg(QuotedFileName(m_session.file().path()))};
    if (!m_session.file().startNotice().isEmpty())
        said << m_session.file().startNotice();
    said << (m_session.file().readOnly() ? m_session.file().readOnlyReason()
                                      : QStringLiteral("Теперь платежи сохраняются в него."));
    dialogs().Message(said.join(u'\r'));
    if (r.failed)
        dialogs().Error(r.errorString);
}

QString TForm1::AskOtherFile()
{
    return dialogs().AskSaveFileName(QStringLiteral("Сохранить в другой файл"), QDir::home().filePath(JournalFileName));
}
