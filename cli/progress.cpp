#include "cli/progress.h"

#include <QtGlobal>

#include <cstdio>

#include "cli/terminal.h"

namespace {

// A batch quicker than this shows nothing. PD4SB_PROGRESS_QUIET_MS moves the
// threshold, so that the progress line can be seen without a long batch.
qint64 QuietMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("PD4SB_PROGRESS_QUIET_MS", &ok);
    return ok && ms >= 0 ? ms : 1000;
}
// A terminal needs no more than this many updates a second.
constexpr qint64 UpdateMs = 100;

} // namespace

BatchProgress::BatchProgress(int total)
    : m_total(total), m_terminal(StandardErrorIsTerminal()), m_quietMs(QuietMs())
{
    m_clock.start();
}

BatchProgress::~BatchProgress()
{
    if (m_shownAt >= 0)
        std::fputs("\n", stderr);
}

void BatchProgress::starting(int n)
{
    if (!m_terminal)
        return;
    const qint64 now = m_clock.elapsed();
    if (now < m_quietMs)
        return;
    if (m_shownAt >= 0 && now - m_shownAt < UpdateMs && n != m_total)
        return;
    m_shownAt = now;
    std::fprintf(stderr, "\rentry %d of %d", n, m_total);
    std::fflush(stderr);
}
