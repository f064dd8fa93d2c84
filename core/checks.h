#pragma once
// The payment details against their published structure and check digits.
// Nothing here refuses a value: a problem only points at a likely typo, and
// the form is printed as typed whatever these say.

#include <QDate>
#include <QList>
#include <QString>

#include <array>

#include "core/fields.h"

struct DetailProblem {
    int row = 0;    // field row, 0..17
    QString reason; // a few Russian words
    bool operator==(const DetailProblem &) const = default;
};

// The problems of the 18 values, in row order, at most one a row. A date is
// read in datePattern, the pattern the grid's date is written in
// (ShortDatePattern), or in the label's дд.мм.гггг. With qrCode, a value
// longer than the payment QR code carries is a problem too, when it has no
// other. A payment to a recipient whose details are fixed (the single tax
// payment) is held to them as they were on its date.
QList<DetailProblem> CheckPayment(const std::array<QString, fields::Count> &values,
                                  const QString &datePattern, bool qrCode = false);

// The payment's date, the date row read as CheckPayment reads it; today when
// it holds none that reads.
QDate PaymentDay(const QString &date, const QString &datePattern);
