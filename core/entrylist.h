#pragma once
// Journal entries named on the command line: numbers and ranges joined by
// commas ("1-10,15"), or "all".

#include <QList>
#include <QString>

#include <optional>

// A whole number in plain digits (no sign, no spaces) from min to max.
std::optional<int> WholeNumber(const QString &text, int min, int max);

// Most pages one list may ask for: every entry of a full journal ten times.
inline constexpr int EntryListLimit = 10000;

struct EntryList {
    QList<int> entries; // counted from 1, in the order given, repeats kept
    QString error;      // for the user; set when the list cannot be used
};

// Items are a number, a range "a-b" (from a higher number down it runs
// backward) or "all" (every entry in order); spaces around an item are
// allowed. Every entry must exist in a journal of `count` entries: the
// error then names the first one that does not.
EntryList ParseEntryList(const QString &text, int count);
