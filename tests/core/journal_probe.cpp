// Loads a journal file, adds one entry and saves it, reporting each step as
// key=value lines. The file tests run it as an unprivileged user, where file
// permissions apply.
//   journal_probe PATH DATE

#include <QTextStream>

#include <cstdio>
#include <memory>

#include "core/journalfile.h"

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto table = std::make_unique<JournalTable>();
    QTextStream out(stdout);

    JournalFile file(path);
    const JournalLoadResult load = file.load(*table);
    out << "loadFailed=" << int(load.failed) << '\n'
        << "loadError=" << load.errorString << '\n'
        << "loaded=" << load.entriesLoaded << '\n';

    const auto slot = FirstFreeSlot(*table);
    if (!slot)
        return 3;
    (*table)[std::size_t(*slot)].s[0] = QString::fromLocal8Bit(argv[2]);

    const JournalSaveResult save = file.save(*table);
    out << "saveOk=" << int(save.ok) << '\n'
        << "saveError=" << save.errorString << '\n'
        << "backup=" << save.backupPath << '\n'
        << "inMemory=" << EntryCount(*table) << '\n';
    return 0;
}
