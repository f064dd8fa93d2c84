#pragma once
// The offscreen platform warns about every fixed-size window; that line
// says nothing about the program and would bury the tables.

#include <QString>
#include <QtGlobal>

inline void QuietOffscreenWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
                return;
            if (previous)
                previous(type, context, message);
        });
}
