#include "core/runningmark.h"

#include <windows.h>

// A named mutex, shared by every running copy; the system closes the handle,
// and with the last one the mutex, when the process ends. A failure only
// leaves the installer to find the files in use instead.
void MarkRunning() { CreateMutexW(nullptr, FALSE, RunningMarkName); }
