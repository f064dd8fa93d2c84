// Takes the journal as the program does (its lock, then the load), adds one
// entry and saves it, reporting each step as key=value lines. The file tests
// run it as an unprivileged user, where file permissions apply, as a second
// program on the same journal, under strace and killed.
//   journal_probe PATH DATE [hold]
// With "hold" it keeps the journal, after "held" on its own line, until its
// standard input closes. What comes before the save is printed before it
// starts ("saving" last), so that a trace shows where the save begins.

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "core/journalfile.h"

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto table = std::make_unique<JournalTable>();
    QTextStream out(stdout);

    out << "pid=" << QCoreApplication::applicationPid() << '\n';
    out.flush();
    JournalFile file(path);
    out << "readOnly=" << int(!file.lock()) << '\n' << "readOnlyReason=" << file.readOnlyReason() << '\n';
    const JournalLoadResult load = file.load(*table);
    out << "startNotice=" << file.startNotice() << '\n'
        << "loadFailed=" << int(load.failed) << '\n'
        << "loadError=" << load.errorString << '\n'
        << "loaded=" << load.entriesLoaded << '\n';

    const auto slot = FirstFreeSlot(*table);
    if (!slot)
        return 3;
    (*table)[std::size_t(*slot)].s[0] = QString::fromLocal8Bit(argv[2]);

    out << "saving\n";
    out.flush();
    const JournalSaveResult save = file.save(*table);
    out << "saveOk=" << int(save.ok) << '\n'
        << "saveError=" << save.errorString << '\n'
        << "unconfirmed=" << int(save.unconfirmed) << '\n'
        << "backup=" << save.backupPath << '\n'
        << "inMemory=" << EntryCount(*table) << '\n'
        << "unwritten=" << int(file.unwritten(*table)) << '\n';
    out.flush(); // before the lock goes, which a trace may fail too
    if (argc == 4) {
        out << "held\n";
        out.flush();
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            in.readAll();
    }
    return 0;
}
