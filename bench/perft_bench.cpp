// Perft speed of the start position on one thread: nodes per second of move generation and making moves.
#include <benchmark/benchmark.h>

#include "core/rules/perft.h"

static void BM_PerftInitialPosition(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    TPerftRoot root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", depth);
    uint64_t nodes = 0;
    for (auto _ : state) {
        const uint64_t count = Perft(root.Position(), depth);
        benchmark::DoNotOptimize(count);
        nodes += count;
    }
    state.counters["nodes_per_second"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PerftInitialPosition)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
