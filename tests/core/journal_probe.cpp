// Takes the journal as the program does (its lock, then the load), adds one
// entry and saves it, reporting each step as key=value lines. The file tests
// run it as an unprivileged user, where file permissions apply, as a second
// program on the same journal, under strace and killed.
//   journal_probe PATH DATE [hold]
// DATE "-" empties the journal instead of adding an entry. With "hold" it
// keeps the journal, after "held" on its own line, until its standard input
// closes; each line "save" on it saves again and reports again. What comes
// before the save is printed before it starts ("saving" last), so that a
// trace shows where the save begins. With PD4SB_PROBE_START naming a fifo, it
// waits after its "pid=" line for a byte from the fifo: the tests let many
// probes go at one instant that way.

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "core/filesizelimit.h"
#include "core/journalfile.h"

namespace {

void Save(JournalFile &file, const JournalTable &table, QTextStream &out)
{
    out << "saving\n";
    out.flush();
    const JournalSaveResult save = file.save(table);
    out << "saveOk=" << int(save.ok) << '\n'
        << "saveError=" << save.errorString << '\n'
        << "unconfirmed=" << int(save.unconfirmed) << '\n'
        << "backup=" << save.backupPath << '\n'
        << "inMemory=" << EntryCount(table) << '\n'
        << "unwritten=" << int(file.unwritten(table)) << '\n';
    out.flush(); // before the lock goes, which a trace may fail too
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    IgnoreFileSizeLimitSignal(); // as the program does
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString date = QString::fromLocal8Bit(argv[2]);
    auto table = std::make_unique<JournalTable>();
    QTextStream out(stdout);

    out << "pid=" << QCoreApplication::applicationPid() << '\n';
    out.flush();
    if (const QByteArray start = qgetenv("PD4SB_PROBE_START"); !start.isEmpty()) {
        // One byte each: a probe that comes late finds its byte waiting.
        QFile barrier(QString::fromLocal8Bit(start));
        char go = 0;
        if (!barrier.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || barrier.read(&go, 1) != 1)
            return 4;
    }
    JournalFile file(path);
    out << "readOnly=" << int(!file.lock()) << '\n' << "readOnlyReason=" << file.readOnlyReason() << '\n';
    const JournalLoadResult load = file.load(*table);
    out << "startNotice=" << file.startNotice() << '\n'
        << "loadFailed=" << int(!load.ok) << '\n'
        << "loadError=" << load.errorString << '\n'
        << "loaded=" << load.entriesLoaded << '\n';

    if (date == QLatin1String("-")) {
        for (JournalEntry &e : *table)
            e.s[0] = FreeMarker;
    } else {
        const auto slot = FirstFreeSlot(*table);
        if (!slot)
            return 3;
        (*table)[std::size_t(*slot)].s[0] = date;
    }

    Save(file, *table, out);
    if (argc == 4) {
        out << "held\n";
        out.flush();
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            if (QByteArray(line).trimmed() == "save") {
                Save(file, *table, out);
                out << "held\n";
                out.flush();
            }
        }
    }
    return 0;
}
