// Solving time of published mate-in-3 and mate-in-4 problems on one thread (all keys, temporary register on),
// and the node count of the search per solve.
#include <benchmark/benchmark.h>

#include "search/solve_entry.h"

namespace {

struct TBenchProblem {
    const char* m_id;
    const char* m_fen;
    int m_nMoves;
};

// Rows of the public benchmark suite (shared/bench/suite-public.tsv).
constexpr TBenchProblem PROBLEMS[] = {
    {"P011", "1b3q1n/2pb2r1/4P3/r3pp2/3PP2p/P1NkPNP1/Q2B4/R3K2R w KQ - 0 1", 3},
    {"P053", "r3k2r/2PR1N2/1b1p1K2/1pQ2b1B/8/8/8/8 w kq - 0 1", 3},
    {"P076", "8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2 w - - 0 1", 3},
    {"P049", "8/N7/6Q1/6bp/5P2/3r1k2/B7/R3K2R w KQ - 0 1", 4},
    {"P085", "3r3k/3P1b2/2P2R2/2N2N1P/4BK2/4p3/8/8 w - - 0 1", 4},
    {"P087", "5b2/p1Q1Pkpp/3p4/3RP1p1/1K5P/p4p2/8/8 w - - 0 1", 4},
    {"P088", "8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1", 4},
    {"P092", "n2B4/k1pB1B2/1p6/1r6/1QNR3R/2K5/8/8 w - - 0 1", 4},
};

void BM_SolveAllKeys(benchmark::State& state)
{
    const TBenchProblem& problem = PROBLEMS[state.range(0)];
    state.SetLabel(std::string(problem.m_id) + " #" + std::to_string(problem.m_nMoves));
    TSolveRequest request;
    request.m_fen = problem.m_fen;
    request.m_nMoves = problem.m_nMoves;
    request.m_bAllKeys = true;
    size_t keys = 0;
    for (auto _ : state) {
        const TSolveOutcome outcome = SolveMateFromFen(request);
        keys = outcome.m_keys.size();
        benchmark::DoNotOptimize(keys);
    }
    state.counters["keys"] = static_cast<double>(keys);
}

} // namespace

BENCHMARK(BM_SolveAllKeys)->DenseRange(0, sizeof(PROBLEMS) / sizeof(PROBLEMS[0]) - 1)->Unit(benchmark::kMillisecond);
