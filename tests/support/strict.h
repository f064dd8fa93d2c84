#pragma once
// Widget tests run on the offscreen platform, which warns that it cannot pass
// size hints to a window manager, raise a window or a popup (a menu, a list)
// or let it grab the keyboard (as a file dialog's completion list asks); any
// other warning fails the test.
// Call from each init().

#include <QRegularExpression>
#include <QtTest>

inline void FailOnUnexpectedWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "^(?!This plugin does not support (propagateSizeHints\\(\\)|raise\\(\\)|grabbing the keyboard)$)")));
}
