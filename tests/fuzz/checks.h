#pragma once
// What each fuzz target asks of one input. The libFuzzer entry aborts on a
// failure; the replay test runs every kept input through the same check.

#include <QByteArrayView>
#include <QString>

// Empty when the input passed, else what went wrong.
using FuzzCheck = QString (*)(QByteArrayView input);

// Any bytes as a journal file: read, written and read again, nothing changes
// but what the file cannot hold; the second write is the first one again.
QString CheckJournal(QByteArrayView input);

// UTF-8 text as an amount: split the same as a plain reference, or refused by both.
QString CheckAmount(QByteArrayView input);

// UTF-8 lines: font name, size text, logo ("0" leaves it out), then the 18
// values. Drawn, with the payment's QR code, on a small picture with no Qt
// warning; the amount message comes exactly when the amount is refused.
QString CheckRender(QByteArrayView input);

struct FuzzTarget {
    const char *name;
    FuzzCheck check;
};
inline constexpr FuzzTarget FuzzTargets[] = {
    {"journal", CheckJournal},
    {"amount", CheckAmount},
    {"render", CheckRender},
};
