// Speed of the mate-in-two leaf tests on a fixed set of positions (no register: the full search every time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "search/mate_in_two.h"

namespace {

// Middle-game-like and ending positions, White to move, mates in two and positions without one.
const char* const POSITIONS[] = {
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "k7/8/2K5/8/8/8/8/7R w - - 0 1",
    "1k6/8/8/N5N1/2K5/3R4/3P1B2/8 w - - 0 1",
    "2k5/5Q2/8/8/8/1R5N/6B1/6K1 w - - 0 1",
    "5k2/4p3/8/8/6Q1/8/n7/4K2R w K - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1",
    "r2qk2r/ppp2ppp/2n1bn2/3pp3/1b1PP3/2NB1N2/PPP2PPP/R1BQK2R w KQkq - 0 1",
    "8/8/8/4k3/8/8/8/4K2R w K - 0 1",
    "3r2k1/pp3ppp/8/8/8/1Q6/PP3PPP/6K1 w - - 0 1",
};

struct TBenchPosition {
    TChessboard root{true};
    ~TBenchPosition() { FreeSearchContext(&root); }
};

std::vector<std::unique_ptr<TBenchPosition>>& Positions()
{
    static std::vector<std::unique_ptr<TBenchPosition>> positions = [] {
        std::vector<std::unique_ptr<TBenchPosition>> list;
        for (const char* fen : POSITIONS) {
            auto position = std::make_unique<TBenchPosition>();
            bool restricted = false, enPassant = false;
            if (!ParseFEN(position->root, fen, restricted, enPassant)) {
                std::fprintf(stderr, "leaf_tests_bench: bad position %s\n", fen);
                std::exit(1);
            }
            position->root.m_wPliesLeft = position->root.m_wPliesAtRoot = 3;
            list.push_back(std::move(position));
        }
        return list;
    }();
    return positions;
}

template <bool (*Test)(TChessboard&)>
void RunOverPositions(benchmark::State& state)
{
    auto& positions = Positions();
    int64_t tests = 0, mates = 0;
    for (auto _ : state) {
        for (auto& position : positions)
            mates += Test(position->root);
        tests += static_cast<int64_t>(positions.size());
    }
    benchmark::DoNotOptimize(mates);
    state.counters["tests/s"] = benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate);
}

void BM_HasWhiteMateInTwo(benchmark::State& state) { RunOverPositions<HasWhiteMateInTwo>(state); }
void BM_HasWhiteCheckingMateInTwo(benchmark::State& state) { RunOverPositions<HasWhiteCheckingMateInTwo>(state); }

BENCHMARK(BM_HasWhiteMateInTwo);
BENCHMARK(BM_HasWhiteCheckingMateInTwo);

} // namespace
