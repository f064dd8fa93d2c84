#pragma once
// A limit on the size of files a process may write (ulimit -f) ends the
// process with a signal when a write passes it, losing whatever was typed.
// Ignored, the write fails instead and the save says how much it needs.
// One file per system beside this header does it.

// Called first thing in main().
void IgnoreFileSizeLimitSignal();
