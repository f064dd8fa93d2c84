// Saves one journal of long values over PATH, as the program saves: the
// child that the kill test stops inside that save.
//   journal_writer PATH ENTRIES
// Prints "ready" once the journal is built, just before the save, and
// "saved" once it is over, so that a trace shows where the save lies.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/journalfile.h"
#include "tests/core/largejournal.h"

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto fresh = std::make_unique<JournalTable>();
    FillLargeJournal(*fresh, 1, std::atoi(argv[2]));
    std::puts("ready");
    std::fflush(stdout);
    if (!SaveJournal(*fresh, path).ok)
        return 3;
    std::puts("saved");
    std::fflush(stdout);
    return 0;
}
