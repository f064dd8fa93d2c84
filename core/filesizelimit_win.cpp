#include "core/filesizelimit.h"

// Windows has no such limit and no such signal.
void IgnoreFileSizeLimitSignal() {}
