/*
 * Looks in the environment first, where even an empty variable counts, then through the arguments
 * for either spelling of the option.
 */
#include "core/session.h"

#include <QByteArray>
#include <QtGlobal>

bool PlatformAskedFor(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform" || a.startsWith("-platform=") || a.startsWith("--platform="))
            return true;
    }
    return false;
}
