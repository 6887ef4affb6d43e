// Speed-up of the root driver's 8 workers over the one-thread solve, on a fixed set of mate-in-4 problems of the
// public benchmark suite (all keys, temporary register on). Reports the wall time of the whole set on 1 and on
// 8 threads and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>

#include "search/solve_entry.h"

namespace {

struct TBenchProblem {
    const char* m_id;
    const char* m_fen;
};

// Mate-in-4 rows of shared/bench/suite-public.tsv.
constexpr TBenchProblem MATE_IN_FOUR[] = {
    {"P049", "8/N7/6Q1/6bp/5P2/3r1k2/B7/R3K2R w KQ - 0 1"},
    {"P056", "r3k3/8/4p1pQ/4K3/5R2/n6R/8/8 w q - 0 1"},
    {"P085", "3r3k/3P1b2/2P2R2/2N2N1P/4BK2/4p3/8/8 w - - 0 1"},
    {"P086", "4Q1N1/p7/8/4b3/2PQ2K1/p1pr4/B1p5/2k5 w - - 0 1"},
    {"P087", "5b2/p1Q1Pkpp/3p4/3RP1p1/1K5P/p4p2/8/8 w - - 0 1"},
    {"P088", "8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1"},
    {"P089", "8/3P4/4KPP1/8/2Q2PB1/3b3P/1p1k4/8 w - - 0 1"},
    {"P090", "8/4b1k1/p1KR1R1b/P1p2pq1/4R3/8/N7/8 w - - 0 1"},
    {"P092", "n2B4/k1pB1B2/1p6/1r6/1QNR3R/2K5/8/8 w - - 0 1"},
    {"P094", "r6n/k7/1bpp4/1rBQ1B2/P2B4/K6p/6B1/3N4 w - - 0 1"},
};

double SolveSetMs(int threads, size_t& keys)
{
    const auto start = std::chrono::steady_clock::now();
    keys = 0;
    for (const TBenchProblem& problem : MATE_IN_FOUR) {
        TSolveRequest request;
        request.m_fen = problem.m_fen;
        request.m_nMoves = 4;
        request.m_bAllKeys = true;
        request.m_nThreads = threads;
        keys += SolveMateFromFen(request).m_keys.size();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ParallelSpeedUp(benchmark::State& state)
{
    double one = 0, eight = 0;
    size_t keysOne = 0, keysEight = 0;
    for (auto _ : state) {
        one = SolveSetMs(1, keysOne);
        eight = SolveSetMs(8, keysEight);
    }
    state.counters["ms_1_thread"] = one;
    state.counters["ms_8_threads"] = eight;
    state.counters["speed_up"] = eight > 0 ? one / eight : 0;
    state.counters["keys_equal"] = keysOne == keysEight ? 1 : 0;
}

} // namespace

BENCHMARK(BM_ParallelSpeedUp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
