#pragma once
#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>

// Forced at start-up for the whole run, whatever the regional settings say.
// The amount's decimal comma is fixed in its check (core/amount.h).
struct FormatSettings {
    QChar DateSeparator = QLatin1Char('/');
};
extern FormatSettings Formats;

// Sets the date separator to '.'.
void ForceFormatSettings();

// The locale's short date pattern with every separator printed as the date
// separator; dd.MM.yyyy where the system has no regional settings.
QString ShortDatePattern(const QLocale &locale);
QString FormatDate(const QDate &date, const QLocale &locale);

// The pattern of the payment's date: the one today's date is written in.
QString DatePattern();

// Today's date as start-up and the journal's save write it.
QString TodayText();
