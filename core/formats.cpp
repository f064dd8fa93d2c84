/*
 * Writes dates in a locale's field order but with the program's own separator. FormatDate,
 * DatePattern and TodayText all rely on ShortDatePattern, which reads Formats.DateSeparator at
 * each call, so ForceFormatSettings has to run first for dots to appear.
 */
#include "core/formats.h"

FormatSettings Formats;

void ForceFormatSettings() { Formats.DateSeparator = QLatin1Char('.'); }

static bool isDateField(QChar c)
{
    return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
}

QString ShortDatePattern(const QLocale &locale)
{
    const QString sep(Formats.DateSeparator);
    if (locale.language() == QLocale::C)
        return QStringLiteral("dd") + sep + QStringLiteral("MM") + sep + QStringLiteral("yyyy");

    // Keep the day, month and year fields in their order and widths; whatever
    // stands between two of them is a separator position.
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    bool pendingSeparator = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            // Quoted text is dropped, even a letter d in it, and counts as a separator position.
            pendingSeparator = !out.isEmpty();
            continue;
        }
        if (!inQuote && isDateField(c)) {
            // Added only once another field follows, so runs collapse and a trailing mark
            // vanishes: "d. M. yyyy." becomes "d.M.yyyy".
            if (pendingSeparator)
                out += sep;
            pendingSeparator = false;
            out += c;
        } else if (!out.isEmpty()) {
            pendingSeparator = true;
        }
    }
    if (out.isEmpty())
        return QStringLiteral("dd") + sep + QStringLiteral("MM") + sep + QStringLiteral("yyyy");
    return out;
}

QString FormatDate(const QDate &date, const QLocale &locale)
{
    // The C locale keeps the digits plain; only the pattern follows the given locale.
    return QLocale::c().toString(date, ShortDatePattern(locale));
}

QString DatePattern() { return ShortDatePattern(QLocale::system()); }

QString TodayText() { return FormatDate(QDate::currentDate(), QLocale::system()); }
