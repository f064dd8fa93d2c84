// The payment typed and not saved: Modified follows the form's values, and
// a recovery file keeps them until they are saved or given up, so that an
// end the user did not choose loses nothing.

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/filelock.h"
#include "core/journal.h"
#include "core/recoveryfile.h"
#include "ui/dialogs.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/stringgrid.h"

namespace {

// The journal's last entry holds these values.
bool LastEntryHolds(const std::array<QString, fields::Count> &values)
{
    const int count = EntryCount(Journal);
    if (count == 0)
        return false;
    const JournalEntry &last = Journal[size_t(count - 1)];
    return std::equal(values.begin(), values.end(), last.s.begin() + 1);
}

} // namespace

std::optional<std::array<QString, fields::Count>> TForm1::OfferRecovery()
{
    // Another program runs on this journal: the file is that program's.
    const QString journal = m_session.path();
    if (FileLockHeld(journal + QStringLiteral(".lock")) || FileLockHeld(journal))
        return std::nullopt;
    const std::optional<RecoveredPayment> found = ReadRecovery(m_recoveryPath);
    if (!found)
        return std::nullopt;
    const QString when = found->written.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (dialogs().Ask(QStringLiteral("Восстановить несохранённый платёж от %1?").arg(when),
                      AskKind::Confirmation))
        return found->values;
    RemoveRecovery(m_recoveryPath);
    return std::nullopt;
}

void TForm1::TakeAsSaved()
{
    m_savedValues = EntryValues();
    Modified = false;
    m_bikTyped = false;
    m_recoveryTimer->stop();
    KeepRecovery();
}

void TForm1::ValuesChanged()
{
    // The journal's table is no payment; its rows change as they are shown.
    if (ViewMode != ViewAdd || m_ending)
        return;
    Modified = EntryValues() != m_savedValues;
    m_recoveryTimer->start();
}

void TForm1::KeepRecovery()
{
    // A read-only copy's payment is not kept: the file is the holder's.
    if (m_recoveryPath.isEmpty() || m_session.readOnly())
        return;
    const std::array<QString, fields::Count> values = EntryValues();
    if (Modified && !LastEntryHolds(values)) {
        WriteRecovery(m_recoveryPath, {QDateTime::currentDateTime(), values});
        return;
    }
    if (QFileInfo::exists(m_recoveryPath))
        RemoveRecovery(m_recoveryPath);
}

void TForm1::EndFromOutside(bool windowGone)
{
    if (m_ending)
        return;
    m_ending = true;
    // Every question open now, and any the steps below might ask, returns at
    // once unanswered: nobody is there to answer it.
    QCoreApplication::exit(0);
    m_recoveryTimer->stop();
    KeepRecovery();
    if (!windowGone) {
        // Keys typed just before the end may still be on their way from the
        // window system: taken too. (Kept first: the window system may be gone.)
        QGuiApplication::sync();
        KeepRecovery();
    }
    if (m_session.unwritten())
        StoF();
    if (windowGone) {
        // Qt would go on to destroy a window that is no longer there.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    HidePreview();
}
