#pragma once
// Ends the user did not choose in the program: the system asking it to end
// (a logout, a shutdown, kill) and its main window destroyed by another
// program. Each is told once, on the GUI thread, through the given call.

#include <functional>

class QWidget;

// SIGTERM and SIGHUP on POSIX systems; the console's close, logoff and
// shutdown events on Windows (a GUI program there has its close box's path).
void WatchEndRequests(std::function<void()> end);

// The window's native window destroyed from outside (XDestroyWindow on X11);
// nowhere else can another program do that.
void WatchWindowDestroyed(QWidget *window, std::function<void()> destroyed);
