#pragma once
// The Bank of Russia's directory of BIKs (the electronic message ED807, a
// Windows-1251 XML file, usually in a zip): which banks there are, whether
// they still take payments on a given day, and their correspondent accounts.
// The program works without one; with one, a BIK fills the bank's rows and
// the details are checked against it by the payment's date. Nothing here
// stops a save or a print.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "core/checks.h"
#include "core/fields.h"

struct BikRestriction {
    QString code; // LWRS: licence revoked; URRS, CLRS, MRTR...: other limits
    QDate date;
};

struct BikAccount {
    QString number;
    QString type;   // CRSA: correspondent account; UTRA: the treasury's single account
    QString status; // ACAC or ACDL
    QDate dateIn;
    QDate dateOut; // invalid when open
};

struct BikEntry {
    QString bik;
    QString name; // empty where the directory gives none
    QString ptType;
    QString status; // PSAC or PSDL
    QDate dateIn;
    QDate dateOut;
    QList<BikRestriction> restrictions;
    QList<BikAccount> accounts;
};

struct BikDirectory {
    QDate businessDay; // the day the directory is for
    QHash<QString, BikEntry> entries;
};

struct BikDirectoryLoad {
    std::shared_ptr<const BikDirectory> directory;
    QByteArray xml;  // the XML as read, what is kept when it is installed
    QString error;   // Russian: why the file is no directory
};

// Parses the directory's XML (Windows-1251 as the file declares).
BikDirectoryLoad ParseBikDirectory(const QByteArray &xml);

// Reads a directory from a file, the zip as published or its XML.
BikDirectoryLoad ReadBikDirectory(const QString &path);

// Where the directory in use is kept: the user's application data.
QString InstalledBikDirectoryPath();

// The directory in use; none when there is none or it cannot be read.
std::shared_ptr<const BikDirectory> LoadInstalledBikDirectory();

// Reads the file and, when it is a directory, keeps it as the one in use.
// On any failure the directory in use stays as it was.
BikDirectoryLoad InstallBikDirectory(const QString &path);

// "на 09.01.2024, 1 402 записи": the directory's day and size for the user.
QString DescribeBikDirectory(const BikDirectory &directory);

// The account a payment through this bank names as its correspondent
// account on date: the treasury's single account for a treasury BIK, else
// the correspondent account open that day. Empty when there is none.
QString CurrentCorrAccount(const BikEntry &entry, const QDate &date);

// What the directory puts into the bank's rows for a BIK; nothing for a BIK
// it does not know.
struct BikFill {
    QString bankName; // empty where the directory has no name
    QString corrAccount;
};
std::optional<BikFill> FillFromBikDirectory(const BikDirectory &directory, const QString &bik,
                                            const QDate &date);

// The payment's bank details against the directory on date: at most one
// problem a row, in row order. staleNote says once that the directory is
// older than the payment by more than a month.
struct BikVerdict {
    QList<DetailProblem> problems;
    QString staleNote;
};
BikVerdict CheckWithBikDirectory(const BikDirectory &directory,
                                 const std::array<QString, fields::Count> &values, const QDate &date);

// The reasons of both checks in one list, row order, a row's reasons joined
// on separate lines.
QList<DetailProblem> MergedProblems(const QList<DetailProblem> &first, const QList<DetailProblem> &second);

// Two bank names that differ only in case and spacing.
bool SameBankName(const QString &a, const QString &b);

// CheckPayment's problems with the directory's (none without a directory),
// by the payment's date. The note on a stale directory goes to *staleNote.
QList<DetailProblem> CheckPaymentWithBikDirectory(const BikDirectory *directory,
                                                  const std::array<QString, fields::Count> &values,
                                                  const QString &datePattern, bool qrCode,
                                                  QString *staleNote = nullptr);
