#pragma once
// The journal of one run as the windows use it: its file and lock, every
// change written at once, and, while another program holds it, that
// program's writes followed and the journal taken once it lets go. What the
// user must be told or shown comes out as signals.

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "core/fields.h"
#include "core/journal.h"
#include "core/journalfile.h"

class QFileSystemWatcher;
class QTimer;

// Where a saved payment went.
struct SavedPayment {
    std::optional<int> slot; // the journal's entry it became
    bool elsewhere = false;  // written into another file, the journal as it was
    bool kept() const { return slot || elsewhere; }
};

class JournalSession : public QObject {
    Q_OBJECT
public:
    explicit JournalSession(JournalTable &table, const QString &path = JournalFileName);
    ~JournalSession() override;

    // Locks and loads the journal, once, at start; read-only, it follows the
    // holder's writes from then on.
    void open();

    bool readOnly() const { return m_file.readOnly(); }
    // Why this run may only read the journal; empty when it may write.
    const QString &readOnlyReason() const { return m_file.readOnlyReason(); }
    const QString &path() const { return m_file.path(); }

    // The payment as a new entry dated today, written at once. A read-only
    // journal is left as it is: the payment goes after its entries into the
    // file `elsewhere` names (empty: none was chosen), asked only when there
    // is room for it.
    SavedPayment save(const std::array<QString, fields::Count> &values,
                      const std::function<QString()> &elsewhere);
    // Removes the entries in these slots, in any order; the rest close up
    // in theirs. Written at once.
    void remove(QList<int> slots);

    // Reads the journal from its file again, in place of the table: after
    // another program changed the file (changedOnDisk).
    void reload();

    // Writes the journal to its file: why it is not there, empty once it is.
    QString write();
    // The journal into another file, the same bytes as its own, to be
    // started on later: why it is not there, empty once it is.
    QString writeTo(const QString &other);
    // The disk may lack what the table holds.
    bool unwritten() const { return m_file.unwritten(m_table); }
    // Entries the file lacks: what quitting now would lose.
    int unwrittenEntries() const { return m_file.unwrittenEntries(m_table); }

Q_SIGNALS:
    void notice(const QString &text);  // a plain message
    void failure(const QString &text); // an error, with the system's reason
    // The table is not what the view last showed.
    void tableChanged();
    // The journal became this run's to write.
    void readOnlyChanged();
    // A change was not written: another program changed the file since this
    // run read it. The window offers to load it again (reload()).
    void changedOnDisk(const QString &text);

private:
    // A change is written at once; a failure leaves it in the table, told.
    void commit();

    void startFollowing();
    void follow();

    JournalTable &m_table;
    JournalFile m_file;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_followDelay = nullptr; // a write comes as several changes
    QTimer *m_lockPoll = nullptr;    // a holder that was killed leaves its lock file
};
