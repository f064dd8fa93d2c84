/*
 * Reads the BIK directory from XML or a zip, keeps an installed copy, and checks payments against
 * it. ReadBikDirectory unpacks the file if needed and hands the bytes to ParseBikDirectory, which
 * either builds a whole directory or refuses with a reason; InstallBikDirectory saves only bytes
 * that went through this path. Lookups and checks then work on the parsed directory and a given
 * date, so the same payment can be judged differently for different days.
 * CheckPaymentWithBikDirectory joins the results with those of the general payment check.
 */
#include "core/bikdirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

#include "core/atomicsave.h"
#include "core/characters.h"
#include "core/cp1251.h"
#include "core/zipmember.h"

namespace {

const QString Namespace = QStringLiteral("urn:cbr-ru:ed:v2.0");

// The published file is under 1 MB unpacked; anything this large is not it.
constexpr qsizetype MaxSize = 64 * 1024 * 1024;

// A refusal leaves load.directory null, which is what InstallBikDirectory tests for failure.
BikDirectoryLoad Refused(const QString &reason)
{
    BikDirectoryLoad load;
    load.error = reason;
    return load;
}

// A missing or unreadable date comes back as an invalid QDate, which the checks below take as "no
// date given" and not as an error.
QDate IsoDate(const QXmlStreamAttributes &a, QLatin1StringView name)
{
    return QDate::fromString(a.value(name).toString(), Qt::ISODate);
}

QString Attribute(const QXmlStreamAttributes &a, QLatin1StringView name) { return a.value(name).toString(); }

// The encoding named in the XML declaration, lower case; empty without one.
QString DeclaredEncoding(const QByteArray &xml)
{
    if (!xml.startsWith("<?xml"))
        return {};
    const qsizetype end = xml.indexOf("?>");
    // Without a closing "?>" only the first 200 bytes are searched, so that "encoding" somewhere
    // in the data is not taken for the declaration.
    const QByteArray declaration = xml.left(end < 0 ? 200 : end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    const qsizetype open = declaration.indexOf('"', at) >= 0 ? declaration.indexOf('"', at)
                                                              : declaration.indexOf('\'', at);
    if (open < 0)
        return {};
    // The value ends at the same kind of quote that opened it.
    const qsizetype close = declaration.indexOf(declaration.at(open), open + 1);
    return QString::fromLatin1(declaration.mid(open + 1, close - open - 1)).toLower();
}

// Text a Windows-1251 file never is: valid UTF-8 with letters beyond ASCII.
bool IsUtf8Text(const QByteArray &xml)
{
    // Pure ASCII reads the same in both encodings, so it is no proof of UTF-8.
    if (std::all_of(xml.begin(), xml.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is turned into a QString; hasError() means nothing
    // before this line, even though the text itself is not used.
    const QString text = utf8(xml);
    return !utf8.hasError();
}

// Expects the reader on the element's start tag and leaves it on the end tag, so the caller's loop
// goes on with the next sibling. The attributes are taken first, because the reader drops them
// once it moves on.
void ReadParticipant(QXmlStreamReader &r, BikEntry &e)
{
    const QXmlStreamAttributes a = r.attributes();
    e.name = Attribute(a, QLatin1StringView("NameP"));
    e.ptType = Attribute(a, QLatin1StringView("PtType"));
    e.status = Attribute(a, QLatin1StringView("ParticipantStatus"));
    e.dateIn = IsoDate(a, QLatin1StringView("DateIn"));
    e.dateOut = IsoDate(a, QLatin1StringView("DateOut"));
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1StringView("RstrList")) {
            const QXmlStreamAttributes ra = r.attributes();
            e.restrictions.append(
                {Attribute(ra, QLatin1StringView("Rstr")), IsoDate(ra, QLatin1StringView("RstrDate"))});
        }
        // Runs for RstrList too: its attributes are already copied, and the skip takes the reader
        // past its end.
        r.skipCurrentElement();
    }
}

BikAccount ReadAccount(QXmlStreamReader &r)
{
    const QXmlStreamAttributes a = r.attributes();
    BikAccount account{Attribute(a, QLatin1StringView("Account")),
                       Attribute(a, QLatin1StringView("RegulationAccountType")),
                       Attribute(a, QLatin1StringView("AccountStatus")), IsoDate(a, QLatin1StringView("DateIn")),
                       IsoDate(a, QLatin1StringView("DateOut"))};
    // Moves to the end tag; without this the caller's loop would take the account's children for
    // children of the entry.
    r.skipCurrentElement();
    return account;
}

bool IsBikShape(const QString &bik)
{
    // "012345678" passes; "123456789" fails on its first digit, and "01234567" on its length.
    return bik.size() == 9 && bik.startsWith(u'0') && std::all_of(bik.begin(), bik.end(), IsAsciiDigit);
}

QString Day(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

// The opening day counts as open and the closing day as closed: with dateIn 1 March and dateOut 10
// March the account is open from 1 to 9 March. A closing date outranks the status, so the status
// decides only when no such date is given.
bool OpenOn(const BikAccount &a, const QDate &date)
{
    if (a.dateIn.isValid() && a.dateIn > date)
        return false;
    if (a.dateOut.isValid())
        return a.dateOut > date;
    return a.status != QLatin1StringView("ACDL");
}

// Names differ only in case and spacing: the same bank.
QString Folded(const QString &name) { return name.simplified().toCaseFolded(); }

// Why the bank takes no payment on date; empty when it does.
QString BankReason(const BikEntry &e, const QDate &date)
{
    // The order of these tests decides which single reason is shown when several apply. The day of
    // exclusion itself already counts as excluded.
    if (e.dateOut.isValid() && e.dateOut <= date)
        return QStringLiteral("банк исключён из справочника БИК с %1").arg(Day(e.dateOut));
    // With a valid dateOut still ahead, this status is passed over and the bank is accepted until
    // that day, unless a later test objects.
    if (e.status == QLatin1StringView("PSDL") && !e.dateOut.isValid())
        return QStringLiteral("банк исключён из справочника БИК");
    if (e.ptType == QLatin1StringView("90"))
        return QStringLiteral("банк ликвидируется");
    // A pass of its own, so that LWRS is reported even when another restriction in force stands
    // before it in the list. A restriction without a date counts as in force.
    for (const BikRestriction &rs : e.restrictions)
        if (rs.code == QLatin1StringView("LWRS") && (!rs.date.isValid() || rs.date <= date))
            return QStringLiteral("у банка отозвана лицензия с %1").arg(Day(rs.date));
    for (const BikRestriction &rs : e.restrictions)
        if (!rs.date.isValid() || rs.date <= date)
            return QStringLiteral("расчёты банка ограничены с %1 (%2)").arg(Day(rs.date), rs.code);
    return {};
}

QString CorrReason(const BikEntry &e, const QString &corr, const QDate &date)
{
    // The first account with this number is the one judged, should the number be listed twice.
    const auto it = std::find_if(e.accounts.begin(), e.accounts.end(),
                                 [&](const BikAccount &a) { return a.number == corr; });
    // Most payments name an account open that day: nothing more to work out.
    if (it != e.accounts.end() && OpenOn(*it, date))
        return {};
    const QString current = CurrentCorrAccount(e, date);
    // Nothing is offered when the account in use would be the very number the user typed, which
    // can happen if a number is listed both closed and open.
    const QString offer = current.isEmpty() || current == corr ? QString()
                                                               : QStringLiteral("; действующий: %1").arg(current);
    if (it == e.accounts.end())
        return current.isEmpty() ? QStringLiteral("у этого БИК нет корр. счёта в справочнике")
                                 : QStringLiteral("корр. счёт не этого БИК; в справочнике: %1").arg(current);
    // Here the account is known but not open on the date, so it either opens later or is closed;
    // the first case is told apart by dateIn.
    if (it->dateIn.isValid() && it->dateIn > date)
        return QStringLiteral("корр. счёт открыт только с %1").arg(Day(it->dateIn)) + offer;
    return (it->dateOut.isValid() ? QStringLiteral("корр. счёт закрыт с %1").arg(Day(it->dateOut))
                                  : QStringLiteral("корр. счёт закрыт")) +
           offer;
}

} // namespace

BikDirectoryLoad ParseBikDirectory(const QByteArray &xml)
{
    if (xml.trimmed().isEmpty())
        return Refused(QStringLiteral("файл пуст"));
    // The one decoder reads the file whatever it declares: a file in
    // another code page would come out garbled rather than refused.
    const QString encoding = DeclaredEncoding(xml);
    // The content is tested before the declaration, so UTF-8 text is refused even if it declares
    // windows-1251. An ASCII-only file that declares utf-8 passes here and is refused by the next
    // test.
    if (IsUtf8Text(xml))
        return Refused(QStringLiteral("файл в кодировке UTF-8, а справочник БИК публикуется в Windows-1251"));
    if (!encoding.isEmpty() && encoding != QLatin1StringView("windows-1251") && encoding != QLatin1StringView("cp1251"))
        return Refused(QStringLiteral("файл объявлен в кодировке %1, а справочник БИК публикуется в Windows-1251")
                           .arg(encoding));

    QXmlStreamReader r(DecodeCp1251(xml));
    if (!r.readNextStartElement())
        return Refused(QStringLiteral("в файле нет XML (строка %1)").arg(r.lineNumber()));
    // The namespace must match as well as the name: an ED807 element from another namespace is
    // refused.
    if (r.name() != QLatin1StringView("ED807") || r.namespaceUri() != Namespace)
        return Refused(QStringLiteral("это не справочник БИК (ED807), а XML «%1»").arg(r.name().toString()));
    auto directory = std::make_shared<BikDirectory>();
    directory->businessDay = IsoDate(r.attributes(), QLatin1StringView("BusinessDay"));
    // The day is required because the age check in CheckWithBikDirectory is measured from it.
    if (!directory->businessDay.isValid())
        return Refused(QStringLiteral("в справочнике БИК не указан день, на который он составлен"));
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1StringView("BICDirectoryEntry")) {
            r.skipCurrentElement();
            continue;
        }
        BikEntry e;
        e.bik = Attribute(r.attributes(), QLatin1StringView("BIC"));
        // Taken before the inner loop moves the reader on, so that a refusal points to where the
        // entry starts and not to its end.
        const qint64 line = r.lineNumber();
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1StringView("ParticipantInfo"))
                ReadParticipant(r, e);
            else if (r.name() == QLatin1StringView("Accounts"))
                e.accounts.append(ReadAccount(r));
            else
                r.skipCurrentElement();
        }
        // Broken XML also ends the inner loop. Such an entry is not blamed for its BIK here; the
        // error is left for the check after the outer loop, which reports it as damage to the
        // file.
        if (!r.hasError() && !IsBikShape(e.bik))
            return Refused(QStringLiteral("запись без БИК в строке %1").arg(line));
        directory->entries.insert(e.bik, e);
    }
    // readNextStartElement() returns false both at the end of the root and on an error, so only
    // this test tells a complete file from a truncated one. Entries read before the error are
    // discarded with the directory.
    if (r.hasError())
        return Refused(QStringLiteral("файл оборван или испорчен (строка %1)").arg(r.lineNumber()));
    if (directory->entries.isEmpty())
        return Refused(QStringLiteral("в справочнике БИК нет ни одной записи"));
    BikDirectoryLoad load;
    load.directory = std::move(directory);
    // The bytes are kept as read, so that an install saves exactly what was parsed.
    load.xml = xml;
    return load;
}

BikDirectoryLoad ReadBikDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Refused(QStringLiteral("файла нет"));
    if (!info.isFile())
        return Refused(QStringLiteral("это не файл"));
    // Tested before readAll(), so an oversized file is never loaded into memory. The same limit
    // goes to the zip reader below, since a small archive can unpack to a large file.
    if (info.size() > MaxSize)
        return Refused(QStringLiteral("файл слишком велик для справочника БИК"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Refused(QStringLiteral("файл не читается"));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Refused(QStringLiteral("файл не читается"));
    if (!LooksLikeZip(bytes))
        return ParseBikDirectory(bytes);
    const ZipMember member = ReadOnlyZipMember(bytes, MaxSize);
    if (!member.error.isEmpty())
        return Refused(member.error);
    return ParseBikDirectory(member.data);
}

QString InstalledBikDirectoryPath()
{
    // One folder for the window and pd4sb-render, whatever each is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/pd4sb/bik-directory.xml");
}

// Null stands both for no installed file and for one that was refused; the reason for a refusal is
// not passed on. The file is parsed anew on each call.
std::shared_ptr<const BikDirectory> LoadInstalledBikDirectory()
{
    const QString path = InstalledBikDirectoryPath();
    if (!QFileInfo::exists(path))
        return nullptr;
    return ReadBikDirectory(path).directory;
}

BikDirectoryLoad InstallBikDirectory(const QString &path)
{
    // The new file is read and parsed in full before anything is written, so a bad one leaves the
    // installed directory as it was.
    BikDirectoryLoad load = ReadBikDirectory(path);
    if (!load.directory)
        return load;
    const QString target = InstalledBikDirectoryPath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return Refused(QStringLiteral("не создаётся папка %1").arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
    // For a zip this is the unpacked XML, so the installed file is plain XML whatever the source
    // was. If saving fails, the caller gets a refusal without a directory, although the parsing
    // succeeded.
    const FileOutcome saved = SaveAtomically(target, load.xml);
    if (!saved.ok)
        return Refused(QStringLiteral("справочник не сохранён: %1").arg(saved.errorString));
    return load;
}

QString DescribeBikDirectory(const BikDirectory &directory)
{
    return QStringLiteral("справочник БИК на %1, записей: %2")
        .arg(Day(directory.businessDay))
        .arg(directory.entries.size());
}

QString CurrentCorrAccount(const BikEntry &entry, const QDate &date)
{
    // All accounts are searched for UTRA before any CRSA is considered, whatever their order in
    // the entry. With a closed UTRA and an open CRSA the result is the CRSA number; with neither
    // open it is empty.
    for (const QLatin1StringView type : {QLatin1StringView("UTRA"), QLatin1StringView("CRSA")})
        for (const BikAccount &a : entry.accounts)
            if (a.type == type && OpenOn(a, date))
                return a.number;
    return {};
}

// No value means the BIK is unknown. A known bank without an open account still gives its name,
// with an empty account.
std::optional<BikFill> FillFromBikDirectory(const BikDirectory &directory, const QString &bik, const QDate &date)
{
    const auto it = directory.entries.constFind(bik);
    if (it == directory.entries.constEnd())
        return std::nullopt;
    return BikFill{it->name, CurrentCorrAccount(*it, date)};
}

BikVerdict CheckWithBikDirectory(const BikDirectory &directory, const std::array<QString, fields::Count> &values,
                                 const QDate &date)
{
    const QString &bik = values[fields::Bik];
    BikVerdict verdict;
    // A BIK of the wrong shape is the shape check's to tell.
    if (!IsBikShape(bik))
        return verdict;
    // addMonths keeps to the end of a shorter month: a directory of 31 January 2023 reaches 28
    // February, so a payment on that day gets no note and one on 1 March does. The note is no
    // problem, and the checks go on.
    if (directory.businessDay.addMonths(1) < date)
        verdict.staleNote = QStringLiteral("справочник БИК на %1 старше даты платежа больше чем на месяц; обновите его")
                                .arg(Day(directory.businessDay));
    const auto it = directory.entries.constFind(bik);
    // Without an entry there is no name or account to compare, so this is the only problem
    // reported.
    if (it == directory.entries.constEnd()) {
        verdict.problems.append({fields::Bik, QStringLiteral("БИК нет в справочнике БИК")});
        return verdict;
    }
    const QString &name = values[fields::BankName];
    // An empty name on either side is not a mismatch; whether the field must be filled is not
    // decided here.
    if (!name.isEmpty() && !it->name.isEmpty() && !SameBankName(name, it->name))
        verdict.problems.append({fields::BankName, QStringLiteral("в справочнике БИК: «%1»").arg(it->name)});
    if (const QString reason = BankReason(*it, date); !reason.isEmpty())
        verdict.problems.append({fields::Bik, reason});
    const QString &corr = values[fields::CorrAccount];
    if (!corr.isEmpty())
        if (const QString reason = CorrReason(*it, corr, date); !reason.isEmpty())
            verdict.problems.append({fields::CorrAccount, reason});
    return verdict;
}

// Gives at most one problem per row, in row order, with the reasons of first before those of
// second. If first has row 3 "a" and second has row 1 "b" and row 3 "c", the result is row 1 "b"
// and row 3 "a" and "c" on two lines. Rows index the array directly, so they must be from 0 to
// fields::Count - 1.
QList<DetailProblem> MergedProblems(const QList<DetailProblem> &first, const QList<DetailProblem> &second)
{
    std::array<QStringList, fields::Count> reasons;
    for (const QList<DetailProblem> *list : {&first, &second})
        for (const DetailProblem &p : *list)
            reasons[size_t(p.row)] << p.reason;
    QList<DetailProblem> merged;
    for (int row = 0; row < fields::Count; ++row)
        if (!reasons[size_t(row)].isEmpty())
            merged.append({row, reasons[size_t(row)].join(u'\n')});
    return merged;
}

// "Bank  One " and "BANK ONE" are the same name, but a different quote mark or a missing word
// makes another.
bool SameBankName(const QString &a, const QString &b) { return Folded(a) == Folded(b); }

QList<DetailProblem> CheckPaymentWithBikDirectory(const BikDirectory *directory,
                                                  const std::array<QString, fields::Count> &values,
                                                  const QString &datePattern, bool qrCode, QString *staleNote)
{
    const QList<DetailProblem> own = CheckPayment(values, datePattern, qrCode);
    // Without a directory only the general check applies, and *staleNote keeps whatever the caller
    // had in it.
    if (!directory)
        return own;
    const BikVerdict v =
        CheckWithBikDirectory(*directory, values, PaymentDay(values[fields::Date], datePattern));
    // Written even when the note is empty, which clears a note from an earlier check.
    if (staleNote)
        *staleNote = v.staleNote;
    return MergedProblems(own, v.problems);
}
