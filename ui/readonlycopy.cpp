// A second program on a journal that another one holds: it says so in its
// caption, follows what the holder writes, keeps a typed payment in a file of
// the user's choice, and takes the journal once the holder lets it go.

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "core/atomicsave.h"
#include "core/fields.h"
#include "core/formats.h"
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
    setWindowTitle(m_journalFile.readOnly() ? Caption + QStringLiteral(" — только чтение") : Caption);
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
        if (m_journalFile.lock())
            FollowJournal();
    });
    m_lockPoll->start();
    // The folder sees the file replaced; the poll sees the holder's lock go.
    m_watcher = new QFileSystemWatcher(this);
    const QFileInfo journal(m_journalFile.path());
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
    const QFileInfo journal(m_journalFile.path());
    if (journal.exists() && !m_watcher->files().contains(journal.absoluteFilePath()))
        m_watcher->addPath(journal.absoluteFilePath());
    const bool taken = !m_journalFile.readOnly() || m_journalFile.lock();
    const JournalLoadResult r = m_journalFile.load(Journal);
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
                         .arg(QuotedFileName(m_journalFile.path()))};
    if (!m_journalFile.startNotice().isEmpty())
        said << m_journalFile.startNotice();
    said << (m_journalFile.readOnly() ? m_journalFile.readOnlyReason()
                                      : QStringLiteral("Теперь платежи сохраняются в него."));
    dialogs().Message(said.join(u'\r'));
    if (!r.ok)
        dialogs().Error(r.errorString);
}

bool TForm1::saveToOtherFile()
{
    const auto slot = FirstFreeSlot(Journal);
    if (!slot) {
        dialogs().Message(JoinLines(
            {QStringLiteral("Журнал полностью заполнен."), QStringLiteral("Удалите ненужные данные.")}));
        return false;
    }
    const QString other = dialogs().AskSaveFileName(QStringLiteral("Сохранить в другой файл"),
                                                    QDir::home().filePath(JournalFileName));
    if (other.isEmpty())
        return false;
    // The journal another program writes is its own to replace.
    if (QFileInfo(other).absoluteFilePath() == QFileInfo(m_journalFile.path()).absoluteFilePath()
        || (QFileInfo::exists(other)
            && QFileInfo(other).canonicalFilePath() == QFileInfo(m_journalFile.path()).canonicalFilePath())) {
        dialogs().Message(JournalBusyText(m_journalFile.path()));
        return false;
    }
    // The journal as read with this payment after it: a file to start on later.
    JournalTable copy = Journal;
    JournalEntry &e = copy[size_t(*slot)];
    e.s[0] = TodayText();
    const std::array<QString, fields::Count> values = EntryValues();
    for (int r = 0; r < fields::Count; ++r)
        e.s[size_t(r + 1)] = values[size_t(r)];
    const FileOutcome saved = SaveFile(other, SerializeJournal(copy));
    if (!saved.ok) {
        dialogs().Error(JoinLines({QStringLiteral("Платёж не записан в файл %1:").arg(QuotedFileName(other)),
                                   saved.errorString}));
        return false;
    }
    Modified = false;
    return true;
}
