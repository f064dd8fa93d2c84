// Saves two large journals in turn until it is killed: the child that the
// kill test stops at random moments of a write.
//   journal_writer PATH
// Prints "ready" once both journals are built, before the first save.

#include <cstdio>
#include <memory>

#include "core/journalfile.h"
#include "tests/core/largejournal.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto old = std::make_unique<JournalTable>();
    auto fresh = std::make_unique<JournalTable>();
    FillLargeJournal(*old, 0);
    FillLargeJournal(*fresh, 1);
    std::puts("ready");
    std::fflush(stdout);
    for (int i = 1;; ++i)
        if (!SaveJournal(i % 2 ? *fresh : *old, path).ok)
            return 3;
}
