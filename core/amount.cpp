/*
 * Checks a typed amount and splits it into roubles without leading zeros and kopecks of exactly
 * two digits, all as text.
 */
#include "core/amount.h"

#include "core/characters.h"

AmountCheck SplitAmount(const QString &amount)
{
    AmountCheck result;
    if (amount.isEmpty())
        return result;
    qsizetype comma = -1;
    for (qsizetype i = 0; i < amount.size(); ++i) {
        const QChar c = amount.at(i);
        if (c == u',') {
            if (comma >= 0) {
                result.ok = false;
                return result;
            }
            comma = i;
        } else if (!IsAsciiDigit(c)) {
            result.ok = false;
            return result;
        }
    }
    // For "12,345" the comma is at 2 and the size is 6, so 6 - 2 - 1 = 3 digits follow it.
    if (comma >= 0 && amount.size() - comma - 1 > 2) {
        result.ok = false;
        result.extraDigits = true;
        return result;
    }
    // Kept as text: an amount of any length splits without overflow.
    QString roubles = comma >= 0 ? amount.left(comma) : amount;
    QString kopecks = comma >= 0 ? amount.mid(comma + 1) : QString();
    qsizetype zeros = 0;
    while (zeros < roubles.size() && roubles.at(zeros) == u'0')
        ++zeros;
    // "007" becomes "7"; "000" and ",5" leave nothing here and get "0" below.
    roubles.remove(0, zeros);
    if (roubles.isEmpty())
        roubles = QStringLiteral("0");
    // Zeros are cut and then padded back: "5" and "50" both end as "50", while "", "0" and "00"
    // end as "00".
    while (!kopecks.isEmpty() && kopecks.back() == u'0')
        kopecks.chop(1);
    if (kopecks.isEmpty())
        kopecks = QStringLiteral("00");
    else if (kopecks.size() == 1)
        kopecks += u'0';
    result.parts = AmountParts{roubles, kopecks};
    return result;
}
