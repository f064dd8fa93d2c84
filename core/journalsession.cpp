#include "core/journalsession.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/journalfile.h"
#include "core/fileerror.h"
#include "core/formats.h"
#include "core/journalformat.h"
#include "core/journallock.h"

namespace {

// Often enough that a holder killed without a word is noticed soon.
constexpr int LockPollMs = 2000;
// A save replaces the file in a few steps: read once they are over.
constexpr int FollowDelayMs = 100;

// Lines of a box's text are joined by a single carriage return.
QString Lines(const QStringList &lines) { return lines.join(u'\r'); }

// The journal was not written to the file, or not confirmed on the disk, and why.
QString NotWritten(const QString &path, const QString &reason, bool unconfirmed)
{
    const QString what = unconfirmed ? QStringLiteral("Журнал записан, но система не подтвердила запись на "
                                                      "диск (файл %1):")
                                     : QStringLiteral("Журнал не записан в файл %1:");
    return Lines({what.arg(QuotedFileName(path)), reason});
}

// The journal's own file under another name would be replaced behind its holder's back.
bool SameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath()
           || (QFileInfo::exists(a) && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath());
}

} // namespace

JournalSession::JournalSession(JournalTable &table, const QString &path) : m_table(table), m_file(path) {}

JournalSession::~JournalSession() = default;

void JournalSession::open()
{
    if (!m_file.lock())
        Q_EMIT notice(m_file.readOnlyReason());
    const JournalLoadResult r = m_file.load(m_table);
    if (!m_file.startNotice().isEmpty())
        Q_EMIT notice(m_file.startNotice());
    if (!r.ok) {
        Q_EMIT failure(r.errorString);
    } else if (const QString warning = JournalLoadWarning(r, m_file.path()); !warning.isEmpty()) {
        Q_EMIT notice(warning);
    }
    if (readOnly())
        startFollowing();
}

void JournalSession::startFollowing()
{
    m_followDelay = new QTimer(this);
    m_followDelay->setSingleShot(true);
    m_followDelay->setInterval(FollowDelayMs);
    connect(m_followDelay, &QTimer::timeout, this, [this] { follow(); });
    m_lockPoll = new QTimer(this);
    m_lockPoll->setInterval(LockPollMs);
    connect(m_lockPoll, &QTimer::timeout, this, [this] {
        if (m_file.lock(JournalLock::Wait::Never))
            follow();
    });
    m_lockPoll->start();
    // The folder sees the file replaced; the poll sees the holder's lock go.
    m_watcher = new QFileSystemWatcher(this);
    const QFileInfo journal(m_file.path());
    m_watcher->addPath(journal.absolutePath());
    if (journal.exists())
        m_watcher->addPath(journal.absoluteFilePath());
    const auto changed = [this] { m_followDelay->start(); };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

void JournalSession::follow()
{
    if (!m_watcher) // the journal is this program's own now
        return;
    // A replaced file is a new one to watch.
    const QFileInfo journal(m_file.path());
    if (journal.exists() && !m_watcher->files().contains(journal.absoluteFilePath()))
        m_watcher->addPath(journal.absoluteFilePath());
    const bool taken = !m_file.readOnly() || m_file.lock(JournalLock::Wait::Never);
    const JournalLoadResult r = m_file.load(m_table);
    Q_EMIT tableChanged();
    if (!taken)
        return;
    delete m_watcher;
    m_watcher = nullptr;
    m_lockPoll->stop();
    m_followDelay->stop();
    Q_EMIT readOnlyChanged();
    // A holder killed in the middle of a write left it to be put right here.
    QStringList said{QStringLiteral("Журнал %1 освободился: другая программа его закрыла.")
                         .arg(QuotedFileName(m_file.path()))};
    if (!m_file.startNotice().isEmpty())
        said << m_file.startNotice();
    said << (m_file.readOnly() ? m_file.readOnlyReason()
                               : QStringLiteral("Теперь платежи сохраняются в него."));
    Q_EMIT notice(Lines(said));
    if (!r.ok)
        Q_EMIT failure(r.errorString);
}

SavedPayment JournalSession::save(const std::array<QString, fields::Count> &values,
                                  const std::function<QString()> &elsewhere)
{
    const auto slot = FirstFreeSlot(m_table);
    if (!slot) {
        Q_EMIT notice(Lines(
            {QStringLiteral("Журнал полностью заполнен."), QStringLiteral("Удалите ненужные данные.")}));
        return {};
    }
    JournalEntry entry;
    entry.s[0] = TodayText();
    for (int r = 0; r < fields::Count; ++r)
        entry.s[size_t(r + 1)] = values[size_t(r)];
    if (!readOnly()) {
        m_table[size_t(*slot)] = entry;
        Q_EMIT tableChanged();
        commit();
        return {slot, false};
    }

    const QString other = elsewhere();
    if (other.isEmpty())
        return {};
    // The journal another program writes is its own to replace.
    if (SameFile(other, m_file.path())) {
        Q_EMIT notice(JournalBusyText(m_file.path()));
        return {};
    }
    // The journal as read with this payment after it: a file to start on later.
    const auto copy = std::make_unique<JournalTable>(m_table);
    (*copy)[size_t(*slot)] = entry;
    const FileOutcome saved = SaveFile(other, SerializeJournal(*copy));
    if (!saved.ok) {
        Q_EMIT failure(Lines(
            {QStringLiteral("Платёж не записан в файл %1:").arg(QuotedFileName(other)), saved.errorString}));
        return {};
    }
    return {std::nullopt, true};
}

void JournalSession::remove(QList<int> slots)
{
    std::sort(slots.begin(), slots.end());
    const int count = EntryCount(m_table);
    std::vector<JournalEntry> left;
    for (int slot = 0; slot < count; ++slot)
        if (!std::binary_search(slots.begin(), slots.end(), slot))
            left.push_back(m_table[size_t(slot)]);
    // Slots past the entries name nothing.
    if (left.size() == size_t(count))
        return;
    MarkAllFree(m_table);
    std::copy(left.begin(), left.end(), m_table.begin());
    Q_EMIT tableChanged();
    commit();
}

void JournalSession::reload()
{
    const JournalLoadResult r = m_file.load(m_table);
    Q_EMIT tableChanged();
    if (!r.ok)
        Q_EMIT failure(r.errorString);
    else if (const QString warning = JournalLoadWarning(r, m_file.path()); !warning.isEmpty())
        Q_EMIT notice(warning);
}

QString JournalSession::write()
{
    const JournalSaveResult r = m_file.save(m_table);
    // A backup kept on the way is told even when the write after it failed.
    if (!r.backupMessage.isEmpty())
        Q_EMIT notice(r.backupMessage);
    return r.ok ? QString() : NotWritten(m_file.path(), r.errorString, r.unconfirmed);
}

QString JournalSession::writeTo(const QString &other)
{
    const FileOutcome saved = SaveFile(other, SerializeJournal(m_table));
    return saved.ok ? QString() : NotWritten(other, saved.errorString, saved.unconfirmed);
}

void JournalSession::commit()
{
    const QString failed = write();
    if (failed.isEmpty())
        return;
    if (m_file.changedOnDisk()) {
        Q_EMIT changedOnDisk(failed);
        return;
    }
    // The change stays in memory, shown in the journal view; the next change
    // or the close writes it again, and the close offers the ways out.
    Q_EMIT failure(Lines({failed, QString(),
                          QStringLiteral("Изменение осталось в журнале программы. Оно будет записано "
                                         "при следующем изменении журнала или при закрытии программы.")}));
}
