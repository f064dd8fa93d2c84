#include "cli/progress.h"

#include <cstdio>

#include "cli/terminal.h"

namespace {

constexpr qint64 QuietMs = 1000;
// A terminal needs no more than this many updates a second.
constexpr qint64 UpdateMs = 100;

} // namespace

BatchProgress::BatchProgress(int total) : m_total(total), m_terminal(StandardErrorIsTerminal())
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
    if (now < QuietMs)
        return;
    if (m_shownAt >= 0 && now - m_shownAt < UpdateMs && n != m_total)
        return;
    m_shownAt = now;
    std::fprintf(stderr, "\rentry %d of %d", n, m_total);
    std::fflush(stderr);
}
