#include "core/runningmark.h"

// A package manager replaces files in use safely here: nothing to tell it.
void MarkRunning() {}
