#pragma once
// What both systems' tests of the plain words check for one row of numbers:
// columns code (int), reading (bool) and words (empty: the system's own text alone).

#include <QString>
#include <QTest>

#include "core/fileerror.h"

inline QString PlainWords(const QString &words, int code)
{
    return QStringLiteral("%1 (%2)").arg(words, qt_error_string(code));
}

inline void CheckPlainWordsRow()
{
    QFETCH(int, code);
    QFETCH(bool, reading);
    QFETCH(QString, words);
    const FileOutcome r = SystemFailed(code, reading ? FileAccess::Read : FileAccess::Write);
    QVERIFY(!r.ok);
    QCOMPARE(r.systemError, code);
    QCOMPARE(r.errorString, words.isEmpty() ? qt_error_string(code) : PlainWords(words, code));
}
