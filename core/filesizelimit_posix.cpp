/*
 * Ignores SIGXFSZ process-wide, so an oversized write returns EFBIG.
 */
#include "core/filesizelimit.h"

#include <csignal>

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }
