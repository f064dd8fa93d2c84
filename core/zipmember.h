#pragma once
// The one file of a zip archive, as the Bank of Russia packs its directory:
// a single member, stored or deflated. Qt has no public zip reader; this
// reads the archive's central directory and inflates through zlib.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct ZipMember {
    QString name;
    QByteArray data;
    QString error; // Russian, for the user; empty when data holds the member
};

// True when bytes begin as a zip archive does.
bool LooksLikeZip(QByteArrayView bytes);

// The archive's only file, its CRC and size checked. An archive of several
// files, a truncated or damaged one, or a member larger than maxSize is
// refused with the reason.
ZipMember ReadOnlyZipMember(QByteArrayView zip, qsizetype maxSize);
