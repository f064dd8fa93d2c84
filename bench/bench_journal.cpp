// Journal load and atomic write of 1000 fully filled entries, beside reading
// and decoding the same bytes, and writing them with the same durable steps
// (write, file sync, rename, folder sync), so that the ratio measures the
// program and not the disk.

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <benchmark/benchmark.h>

#include "bench/fixtures.h"
#include "core/disksync.h"
#include "core/journalfile.h"

namespace {

const QString LoadPath = QStringLiteral("load.base");
const QString WritePath = QStringLiteral("write.base");
const QString FloorPath = QStringLiteral("floor.base");

const JournalTable &Filled()
{
    static const std::unique_ptr<JournalTable> table = FilledJournal();
    return *table;
}

void WriteLoadFile(benchmark::State &state)
{
    if (!SaveJournal(Filled(), LoadPath).ok)
        state.SkipWithError("cannot write the journal file");
}

void BM_JournalLoad(benchmark::State &state)
{
    WriteLoadFile(state);
    auto table = std::make_unique<JournalTable>();
    for (auto _ : state) {
        const JournalLoadResult r = LoadJournal(LoadPath, *table);
        benchmark::DoNotOptimize(r.entriesLoaded);
    }
    state.counters["entries"] = EntryCount(*table);
}

void BM_JournalLoadFloor(benchmark::State &state)
{
    WriteLoadFile(state);
    for (auto _ : state) {
        QFile file(LoadPath);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the journal file");
        const QString text = QStringDecoder("windows-1251").decode(file.readAll());
        benchmark::DoNotOptimize(text.constData());
    }
}

void BM_JournalWrite(benchmark::State &state)
{
    const JournalTable &table = Filled();
    for (auto _ : state) {
        if (!SaveJournal(table, WritePath).ok)
            state.SkipWithError("cannot write the journal file");
    }
}

void BM_JournalWriteFloor(benchmark::State &state)
{
    const QByteArray bytes = SerializeJournal(Filled());
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        QSaveFile file(FloorPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()
            || SyncFileToDisk(file.handle()) != 0 || !file.commit()
            || SyncFolderToDisk(QStringLiteral(".")) != 0)
            state.SkipWithError("cannot write the file");
    }
}

} // namespace

BENCHMARK(BM_JournalLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JournalLoadFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JournalWriteFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
