#include "ui/outsideend.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {

std::function<void()> endCall;

// Runs on a thread of the system's own: the end is handed to the GUI thread.
BOOL WINAPI onConsoleEvent(DWORD kind)
{
    switch (kind) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { if (endCall) endCall(); }, Qt::QueuedConnection);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void WatchEndRequests(std::function<void()> end)
{
    if (endCall)
        return;
    endCall = std::move(end);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// Another program cannot destroy a window here; a WM_CLOSE takes the close box's path.
void WatchWindowDestroyed(QWidget *, std::function<void()>) {}
