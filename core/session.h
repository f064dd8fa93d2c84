#pragma once
// Whether a program can reach a window system, asked before Qt starts:
// without one Qt's platform plugin aborts the process.

// A platform named in QT_QPA_PLATFORM or by -platform on the command line:
// the user chose it, so it is Qt's to start.
bool PlatformAskedFor(int argc, char **argv);

// The session names a display to connect to (always, where the system has
// only its own window system).
bool WindowSystemNamed();
