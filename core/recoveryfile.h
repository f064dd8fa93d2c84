#pragma once
// The payment typed and not yet saved, kept beside the user's data so that
// an end the user did not choose (a logout, a killed process, a lost X
// connection) loses nothing: one file per journal, replaced atomically.

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

#include "core/fields.h"
#include "core/fileerror.h"

struct RecoveredPayment {
    QDateTime written; // local time of the last write
    std::array<QString, fields::Count> values;
};

// The recovery file of the journal at journalPath, in the system's folder for
// the program's data; the same for every spelling of the journal's path.
QString RecoveryPath(const QString &journalPath);

// Nothing for a missing, unreadable or foreign file.
std::optional<RecoveredPayment> ReadRecovery(const QString &path);

FileOutcome WriteRecovery(const QString &path, const RecoveredPayment &payment);

// A file already gone is no failure.
FileOutcome RemoveRecovery(const QString &path);
