// pd4sb-render's batch: a thousand journal entries into one PDF at 600 dpi,
// beside one page drawn on a PDF that is already open. The floor draws as
// many pages as the batch, so both grow a document as large and run as long.

#include <benchmark/benchmark.h>

#include "bench/fixtures.h"
#include "cli/pages.h"

namespace {

constexpr int BatchDpi = 600;

void BM_Batch(benchmark::State &state)
{
    const auto journal = FilledJournal();
    QList<int> all;
    for (int n = 1; n <= JournalCapacity; ++n)
        all << n;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const PdfOutcome pdf = DrawPdf(EntryPages(*journal, all, PaymentInput{}), PageOptions{BatchDpi});
        if (pdf.bytes.isEmpty())
            state.SkipWithError("the batch was not drawn");
        bytes = pdf.bytes.size();
    }
    state.counters["pages"] = JournalCapacity;
    state.counters["bytes"] = double(bytes);
}

void BM_BatchFloor(benchmark::State &state)
{
    const PaymentInput input = FilledPayment();
    PdfBook book(PageOptions{BatchDpi});
    for (auto _ : state)
        book.addPage(input);
    benchmark::DoNotOptimize(book.finish().size());
}

} // namespace

BENCHMARK(BM_Batch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(JournalCapacity);
