/*
 * Keeps one typed payment as a small JSON file named after the journal it belongs to. RecoveryPath
 * derives the path the other three functions take; none of them holds state between calls. The
 * reader insists on the kind, row count and time that the writer puts in, so the two must change
 * together.
 */
#include "core/recoveryfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "core/atomicsave.h"

namespace {

// A file of another kind, or a damaged one, is never offered.
const QString Kind = QStringLiteral("pd4sb-unsaved-payment");
constexpr qint64 MostBytes = 1 << 20;

// The journal's folder resolved (it exists even before the journal does), so
// that a relative path and a symlinked folder name the same journal.
QString CanonicalJournal(const QString &journalPath)
{
    const QFileInfo info(journalPath);
    // Empty while the journal does not exist; the folder is then resolved and the name appended,
    // so the key stays the same once a plain file appears there.
    if (const QString whole = info.canonicalFilePath(); !whole.isEmpty())
        return whole;
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

} // namespace

QString RecoveryPath(const QString &journalPath)
{
    // Half of the SHA-256, 32 hex digits, goes into the name; deriving it differently would leave
    // files already written unfound.
    const QByteArray key =
        QCryptographicHash::hash(CanonicalJournal(journalPath).toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + QStringLiteral("/unsaved-") + QString::fromLatin1(key.left(32)) + QStringLiteral(".json");
}

std::optional<RecoveredPayment> ReadRecovery(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MostBytes)
        return std::nullopt;
    // Text that is no JSON object yields an empty one, which the kind check below turns away.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray values = o.value(QStringLiteral("values")).toArray();
    if (o.value(QStringLiteral("kind")).toString() != Kind || values.size() != fields::Count)
        return std::nullopt;
    RecoveredPayment p;
    p.written = QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODate);
    if (!p.written.isValid())
        return std::nullopt;
    for (int r = 0; r < fields::Count; ++r)
        p.values[size_t(r)] = values.at(r).toString();
    return p;
}

FileOutcome WriteRecovery(const QString &path, const RecoveredPayment &payment)
{
    QJsonArray values;
    for (const QString &v : payment.values)
        values.append(v);
    const QJsonObject o{{QStringLiteral("kind"), Kind},
                        {QStringLiteral("written"), payment.written.toString(Qt::ISODate)},
                        {QStringLiteral("values"), values}};
    // writableLocation only names the folder, which may not exist before the first write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SaveAtomically(path, QJsonDocument(o).toJson());
}

FileOutcome RemoveRecovery(const QString &path) { return RemoveDurably(path); }
