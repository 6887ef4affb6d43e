// The steps of the special-heuristic cut test: verdict tables per step, the silent and logging forms agreeing,
// and nothing happening with the step's bit off.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>
#include <string>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_step_lines.h"
#include "heuristics/cut_steps.h"
#include "search/leaf_mate_tests.h"

namespace {

constexpr TCutStepOutcome PASS = TCutStepOutcome::Pass;
constexpr TCutStepOutcome CUT = TCutStepOutcome::Cut;
constexpr TCutStepOutcome ACCEPT = TCutStepOutcome::Accept;

// The moves ("e4c3", "b2b1b") played from the root; the last position gets exactly the mask.
TChessboard& Play(TChessboard& root, const std::string& line, uint32_t mask)
{
    TChessboard& position = PlayCutStepLine(root, line, 0);
    position.m_dwSpecialHeuristics = mask;
    return position;
}
TChessboard& PlayBlack(TChessboard& root, const char* move, uint32_t mask) { return Play(root, move, mask); }

TCutStepOutcome RunBoth(TCutStep step, TChessboard& position, uint32_t bit, const std::string& what)
{
    return RunCutStepBothForms(step, position, bit, what);
}

TEST(CutSteps, CaptureKnightLoneCentreKnight)
{
    const struct {
        const char* what;
        const char* fen;
        TCutStepOutcome expected;
    } cases[] = {
        {"Nd4, Kh7, White Ka8: far from both kings", "K7/7k/8/8/3n4/8/8/1B6 w - - 0 1", CUT},
        {"White king c2 two squares from the knight", "8/7k/8/8/3n4/8/2K5/1B6 w - - 0 1", PASS},
        {"Nd4, Kg8, White Ka1", "6k1/8/8/8/3n4/8/8/KB6 w - - 0 1", CUT},
        {"knight on d2, one rank from the edge", "6k1/8/8/8/8/8/3n4/KB6 w - - 0 1", PASS},
        {"Black king in the corner", "7k/8/8/8/3n4/8/8/KB6 w - - 0 1", PASS},
        {"a Black pawn on the board", "6k1/p7/8/8/3n4/8/8/KB6 w - - 0 1", PASS},
        {"two White officers", "6k1/8/8/8/3n4/8/8/KBB5 w - - 0 1", PASS},
        {"White rook off the knight's lines", "K7/7k/8/8/3n4/8/8/1R6 w - - 0 1", CUT},
        {"White rook on the knight's file", "K7/7k/8/8/3n4/8/8/3R4 w - - 0 1", PASS},
        {"kings two apart on the edge file", "8/7k/8/7K/3n4/8/8/1B6 w - - 0 1", PASS},
        {"the same king off the common line", "8/7k/8/8/3n2K1/8/8/1B6 w - - 0 1", CUT},
        {"knight on d3, still in the centre", "K7/7k/8/8/8/3n4/8/1B6 w - - 0 1", CUT},
        {"knight two files from its king", "K7/7k/8/8/5n2/8/8/1B6 w - - 0 1", PASS},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        root->m_dwSpecialHeuristics = SH_CAPTUREKNIGHT;
        EXPECT_EQ(c.expected, RunBoth(CutStepCaptureKnight, *root, SH_CAPTUREKNIGHT, c.what)) << c.what;
    }
}

TEST(CutSteps, CaptureKnightCrossedKnight)
{
    const struct {
        const char* what;
        const char* fen;
        const char* move;
        bool listed; // the knight's new square is among the moved Black pieces
        TCutStepOutcome expected;
    } cases[] = {
        {"crossed, a White bishop takes it", "k7/8/8/8/4n3/8/8/B6K b - - 0 1", "e4c3", false, PASS},
        {"crossed, nothing takes it", "kB6/8/8/8/4n3/8/8/7K b - - 0 1", "e4c3", false, CUT},
        {"crossed, listed among the moved pieces", "kB6/8/8/8/4n3/8/8/7K b - - 0 1", "e4c3", true, PASS},
        {"stays on its half", "kB6/8/8/8/4n3/8/8/7K b - - 0 1", "e4g5", false, PASS},
        {"crossed next to the White king, unguarded", "kB6/8/8/8/4n3/8/3K4/8 b - - 0 1", "e4c3", false, PASS},
        {"crossed next to the White king, guarded by a pawn", "kB6/8/8/8/1p2n3/8/3K4/8 b - - 0 1", "e4c3", false, CUT},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        root->m_pSearchContext->m_state.m_byCaptureKnightVariant = 1;
        TChessboard& child = PlayBlack(*root, c.move, SH_CAPTUREKNIGHT);
        if (c.listed)
            child.m_byMovedBlackPieces[0] = child.m_lastMove.to;
        EXPECT_EQ(c.expected, RunBoth(CutStepCaptureKnight, child, SH_CAPTUREKNIGHT, c.what)) << c.what;
    }
}

TEST(CutSteps, KeyWhiteFigure)
{
    const struct {
        const char* what;
        const char* fen;
        const char* move;
        const char* key;
        TCutStepOutcome expected;
    } cases[] = {
        {"key rook taken, no mate in one", "3r3k/8/8/8/3R4/8/8/K7 b - - 0 1", "d8d4", "d4", CUT},
        {"key rook taken, Qg7 mates", "3r3k/8/5KQ1/8/3R4/8/8/8 b - - 0 1", "d8d4", "d4", ACCEPT},
        {"knight between key rook and king, unguarded", "k7/8/8/2n5/8/8/8/R6K b - - 0 1", "c5a4", "a1", PASS},
        {"knight between, guarded twice", "k7/8/8/1pn5/7r/8/8/R5K1 b - - 0 1", "c5a4", "a1", CUT},
        {"a move off the key line", "k7/8/8/2n5/8/8/8/R6K b - - 0 1", "a8b7", "a1", PASS},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        root->m_pSearchContext->m_state.m_byKeyFigureSquare = Sq(c.key);
        TChessboard& child = PlayBlack(*root, c.move, SH_KEYWHITEFIGURE);
        EXPECT_EQ(c.expected, RunBoth(CutStepKeyWhiteFigure, child, SH_KEYWHITEFIGURE, c.what)) << c.what;
    }
}

TEST(CutSteps, MainDiagonal)
{
    constexpr uint32_t MASK = SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE;
    const struct {
        const char* what;
        const char* fen;
        const char* move;
        const char* tracked;
        bool strict;
        uint32_t mask;
        TCutStepOutcome expected;
    } cases[] = {
        {"king steps onto the knight's diagonal", "8/7k/8/4N3/8/8/8/K7 b - - 0 1", "h7h8", "e5", true, MASK, PASS},
        {"king steps off it", "7k/8/8/4N3/8/8/8/K7 b - - 0 1", "h8g8", "e5", true, MASK, CUT},
        {"not the strict edge form", "7k/8/8/4N3/8/8/8/K7 b - - 0 1", "h8g8", "e5", false, MASK, PASS},
        {"without the edge heuristic", "7k/8/8/4N3/8/8/8/K7 b - - 0 1", "h8g8", "e5", true,
         SH_DONTLEAVEMAINDIAGONAL, PASS},
        {"tracked bishop taken on the king's diagonal, unguarded", "3r3k/8/8/8/3B4/8/8/K7 b - - 0 1", "d8d4", "d4",
         true, MASK, CUT},
        {"tracked bishop taken off the king's diagonals", "3r3k/8/3B4/8/8/8/8/K7 b - - 0 1", "d8d6", "d6", true,
         MASK, PASS},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TSearchState& state = root->m_pSearchContext->m_state;
        state.MainDiagonalBlackPiece = Sq(c.tracked);
        state.m_bKeepKingOnEdgeStrict = c.strict;
        TChessboard& child = PlayBlack(*root, c.move, c.mask);
        EXPECT_EQ(c.expected, RunBoth(CutStepMainDiagonal, child, SH_DONTLEAVEMAINDIAGONAL, c.what)) << c.what;
    }
}

TEST(CutSteps, SeaSnake)
{
    const struct {
        const char* what;
        const char* fen;
        const char* move;
        int nesting; // 1: inside a quicker-mate search, 2: inside a quicker-refutation loop
        int8_t count;
        TCutStepOutcome expected;
    } cases[] = {
        {"queen onto an unguarded square, Qf8 mates", "7k/8/6K1/8/8/8/q7/5Q2 b - - 0 1", "a2b2", 0, 0, ACCEPT},
        {"queen onto a guarded square", "7k/8/6K1/8/8/8/q7/5Q2 b - - 0 1", "a2a6", 0, 0, PASS},
        {"queen onto a8, covering the mate", "7k/8/6K1/8/8/8/q7/5Q2 b - - 0 1", "a2a8", 0, 0, CUT},
        {"the same inside a quicker-mate search", "7k/8/6K1/8/8/8/q7/5Q2 b - - 0 1", "a2a8", 1, 0, ACCEPT},
        {"the same inside a quicker-refutation loop", "7k/8/6K1/8/8/8/q7/5Q2 b - - 0 1", "a2a8", 2, 0, ACCEPT},
        {"a king move", "7k/8/6K1/8/8/8/q7/5Q2 b - - 0 1", "h8g8", 0, 0, PASS},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_byQuickerMateNesting = c.nesting == 1;
        state.m_byQuickerRefutationNesting = c.nesting == 2;
        state.m_chSeaSnakeCount = c.count;
        TChessboard& child = PlayBlack(*root, c.move, SH_SEASNAKE);
        EXPECT_EQ(c.expected, RunBoth(CutStepSeaSnake, child, SH_SEASNAKE, c.what)) << c.what;
    }
}

TEST(CutSteps, SweepingWhiteRook)
{
    const struct {
        const char* what;
        const char* fen;
        const char* line;
        TCutStepOutcome expected;
    } cases[] = {
        {"bishop on its root diagonals", "7k/8/8/8/8/3b4/8/K7 b - - 0 1", "d3f5 a1a2 f5g6", PASS},
        {"bishop off its root diagonals", "7k/8/8/8/8/3b4/8/K7 b - - 0 1", "d3f5 a1a2 f5h3", CUT},
        {"the same with the king on the bishop's colour", "6k1/8/8/8/8/3b4/8/K7 b - - 0 1", "d3f5 a1a2 f5h3", PASS},
        {"the same where a White rook takes it", "7k/8/8/8/8/R2b4/8/K7 b - - 0 1", "d3f5 a1a2 f5h3", PASS},
        {"the same where White mates in two", "7k/8/5K2/8/8/3b4/8/Q7 b - - 0 1", "d3f5 a1a2 f5h3", ACCEPT},
        {"a promoted bishop off its first diagonals", "7k/8/8/8/8/8/1p6/7K b - - 0 1", "b2b1b h1g2 b1e4", PASS},
        {"a king move", "7k/8/8/8/8/3b4/8/K7 b - - 0 1", "h8g8", PASS},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TChessboard& child = Play(*root, c.line, SH_SWEEPINGWHITEROOK);
        EXPECT_EQ(c.expected, RunBoth(CutStepSweepingWhiteRook, child, SH_SWEEPINGWHITEROOK, c.what)) << c.what;
    }
}

} // namespace

namespace {

TEST(CutSteps, WinPieceNextToBlackKing)
{
    const struct {
        const char* what;
        const char* fen;
        bool expected;
    } cases[] = {
        {"rook next to the king defended by a bishop", "k7/1r6/2b5/8/8/8/1R6/1R5K w - - 0 1", false},
        {"undefended knight, one White rook", "k7/1n6/8/8/8/8/8/1R5K w - - 0 1", false},
        {"undefended knight, two rooks on the file", "k7/1n6/8/8/8/8/1R6/1R5K w - - 0 1", true},
        {"the front rook pinned to its king", "k7/1n6/8/8/8/8/rR5K/1R6 w - - 0 1", false},
        {"White king next to it, one rook", "k7/1n6/2K5/8/8/8/8/1R6 w - - 0 1", true},
        {"White king next to it, no other attacker", "k7/1n6/2K5/8/8/8/8/8 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        const TChessboard position = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, CanWhiteWinPieceNextToBlackKing(position)) << c.what;
    }
}

TEST(CutSteps, PromotedPieceOrigin)
{
    const struct {
        const char* what;
        const char* fen;
        const char* line;
        uint8_t expected;
    } cases[] = {
        {"queen promoted on e1, then e1-e5", "4k3/8/8/8/8/8/4p3/K7 w - - 0 1", "a1b1 e2e1q b1a2 e1e5", 1},
        {"queen on the board from the start", "4k3/8/8/8/8/8/K7/4q3 w - - 0 1", "a2a3 e1e5", 0},
        {"promotion after a queen exchange begun by a quiet move", "7k/8/8/3q4/8/8/4p3/K2R4 b - - 0 1",
         "h8g8 d1d5 e2e1q a1a2 e1e4", 0},
        {"the same begun by a Black capture", "6Nk/8/8/3q4/8/8/4p3/K2R4 b - - 0 1", "h8g8 d1d5 e2e1q a1a2 e1e4", 1},
        {"chain starting with the promotion", "7k/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1q a1a2 e1e4", 1},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard& position = Play(*root, c.line, 0);
        EXPECT_EQ(c.expected, CheckPromotedPieceOrigin(position, position.m_lastMove.to)) << c.what;
    }
    TTestRoot atRoot("7k/8/8/8/8/8/8/K3q3 b - - 0 1", {41, 41});
    EXPECT_EQ(0, CheckPromotedPieceOrigin(*atRoot, Sq("e1"))) << "the root";
}

} // namespace

namespace {

TEST(CutSteps, DoubleCheckLeavingFewFlights)
{
    const struct {
        const char* what;
        const char* fen;
        bool expected;
    } cases[] = {
        {"knight off the e-file, pawns on d7 and f7: two flights", "4k3/3p1p2/8/8/4N3/8/8/K3R3 w - - 0 1", true},
        {"the same without the pawns: three flights", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", false},
        {"knights only", "4k3/3p1p2/8/8/4N3/8/8/K3N3 w - - 0 1", false},
        {"bishop on the king's colour uncovers the rank", "R2B3k/8/8/8/8/8/8/K7 w - - 0 1", true},
        {"bishop on the other colour", "R3B2k/8/8/8/8/8/8/K7 w - - 0 1", false},
        {"pawn g7 promotes between rook a7 and king h7", "8/R5Pk/8/8/8/8/8/K7 w - - 0 1", true},
        {"pawn e6 takes on d7", "3qkb2/3n1p2/4P3/8/8/8/8/K3R3 w - - 0 1", true},
        {"the same pawn pinned to its king along the rank", "3qkb2/3n1p2/K3P2r/8/8/8/8/4R3 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_EQ(c.expected, HasWhiteDoubleCheckLeavingFewFlights(*root)) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
        if (c.expected) {
            root->m_chWhiteKingChecker = DOUBLE_CHECK;
            EXPECT_FALSE(HasWhiteDoubleCheckLeavingFewFlights(*root)) << c.what << " (White in double check)";
        }
    }
}

} // namespace

namespace {

// Brute force: some legal White move leaves the Black king attacked twice with fewer than three squares next to
// it (with the king lifted) that hold no Black piece and that White does not attack.
bool DoubleCheckOracle(const TChessboard& position)
{
    TChessboard child;
    for (const TMove& m : LegalMoves(position)) {
        PlayForTest(position, m, child);
        uint8_t attackers[40];
        const int kf = child.m_byBlackKingFile, kr = child.m_byBlackKingRank;
        if (child.CollectWhiteAttackersPinMarked(kf, kr, attackers) < 2)
            continue;
        child.m_board[Square(kf, kr)] = EMPTY;
        int flights = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && IsOnBoard(kf + df, kr + dr) && (child.m_board[Square(kf + df, kr + dr)] & BLACK) == 0 &&
                    !child.IsSquareAttackedByWhiteScan(kf + df, kr + dr))
                    ++flights;
        if (flights < 3)
            return true;
    }
    return false;
}

// Seeded random positions with White to move built around a battery: a White line piece on a line of the Black
// king, a White piece between, and a few random pieces.
std::vector<TChessboard> BatteryPositions(int count, unsigned seed)
{
    static const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static const uint8_t fronts[] = {WN, WB, WR, WP, WP};
    static const uint8_t extras[] = {WQ, WR, WB, WN, WP, BQ, BR, BB, BN, BP, BP, BP};
    std::mt19937 random(seed);
    std::vector<TChessboard> positions;
    while (static_cast<int>(positions.size()) < count) {
        bool used[64] = {};
        TPieceList pieces;
        const int king = static_cast<int>(random() % 64), d = static_cast<int>(random() % 8);
        const int near = 1 + static_cast<int>(random() % 3), far = near + 1 + static_cast<int>(random() % 3);
        const int nf = king % 8 + near * steps[d][0], nr = king / 8 + near * steps[d][1];
        const int ff = king % 8 + far * steps[d][0], fr = king / 8 + far * steps[d][1];
        if (!IsOnBoard(nf, nr) || !IsOnBoard(ff, fr))
            continue;
        const uint8_t front = fronts[random() % sizeof fronts];
        if (front == WP && (nr == 0 || nr == 7))
            continue;
        const auto put = [&](int sq, uint8_t code) { used[sq] = true, pieces.emplace_back(sq, code); };
        put(king, BK);
        put(Square(nf, nr), front);
        put(Square(ff, fr), d < 4 ? (random() % 2 ? WR : WQ) : (random() % 2 ? WB : WQ));
        for (int i = 0, n = 2 + static_cast<int>(random() % 5); i <= n; ++i) {
            const int sq = static_cast<int>(random() % 64);
            const uint8_t code = i == 0 ? WK : extras[random() % sizeof extras];
            if (!used[sq] && !((code & KIND_MASK) == KIND_PAWN && (sq < 8 || sq >= 56)))
                put(sq, code);
        }
        TChessboard p = MakePosition(pieces, 41);
        if (p.m_byPieceCount[PC_WHITE_PAWNS] > 8 || !p.RecountPosition(false) ||
            p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank))
            continue;
        positions.push_back(p);
    }
    return positions;
}

TEST(CutSteps, DoubleCheckAgainstBruteForce)
{
    int found = 0;
    std::vector<TChessboard> positions = RandomPositions(1000, 2071);
    for (const TChessboard& p : BatteryPositions(1500, 77))
        positions.push_back(p);
    for (const TChessboard& random : positions) {
        if (!random.IsWhiteToMove() || random.m_chWhiteKingChecker == DOUBLE_CHECK)
            continue;
        TTestRoot root(random);
        const uint8_t* count = random.m_byPieceCount;
        const bool lines = count[PC_WHITE_QUEENS] + count[PC_WHITE_ROOKS] + count[PC_WHITE_BISHOPS] > 0;
        const bool expected = lines && DoubleCheckOracle(random);
        found += expected;
        ASSERT_EQ(expected, HasWhiteDoubleCheckLeavingFewFlights(*root)) << random.GetFEN(false);
    }
    EXPECT_GT(found, 20);
}

} // namespace

namespace {

using TFlightCount = uint8_t (*)(TChessboard&, uint8_t, int8_t);

struct TFlightMember {
    const char* name;
    TFlightCount count;
    bool edgeHalf;
};
const TFlightMember FLIGHT_MEMBERS[] = {
    {"with reach", CountEffectiveBlackKingFlightsWithReach, false},
    {"edge half with reach", CountEffectiveBlackKingFlightsEdgeHalfWithReach, true},
    {"plain", CountEffectiveBlackKingFlights, false},
    {"edge half", CountEffectiveBlackKingFlightsEdgeHalf, true},
};

TEST(CutSteps, FlightCountsAtOrBelowTheLimit)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t plain, edgeHalf; // the counts
    } cases[] = {
        {"no flight", "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", 0, 0},
        {"king a1 with flights a2, b1, b2", "7K/8/8/8/8/8/8/k7 w - - 0 1", 3, 2},
        {"king in the open", "7K/8/8/8/4k3/8/8/8 w - - 0 1", 8, 8},
        {"a rook behind a White bishop takes the e-file; the bishop d3, f3", "7K/8/8/8/4k3/8/4B3/4R3 w - - 0 1", 4, 4},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        for (const TFlightMember& m : FLIGHT_MEMBERS)
            for (int8_t mode : {0, 1, -1, -2}) {
                const uint8_t expected = m.edgeHalf ? c.edgeHalf : c.plain;
                EXPECT_EQ(expected, m.count(*root, 8, mode)) << c.what << ", " << m.name << ", mode " << int(mode);
                EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what << ", " << m.name;
            }
    }
}

TEST(CutSteps, FlightCountsAboveTheLimit)
{
    // Mode 0 answers the count; an open king with eight flights cannot be closed flight by flight.
    TTestRoot open("7K/8/8/8/4k3/8/8/8 w - - 0 1");
    for (const TFlightMember& m : FLIGHT_MEMBERS)
        for (int8_t mode : {0, 1, -1, -2})
            EXPECT_EQ(8, m.count(*open, 3, mode)) << m.name << ", mode " << int(mode);
    // The knight on d7 shields d8 from the rook; undefended and attacked twice, it is taken off for the recount,
    // so above the limit d8 no longer counts.
    TTestRoot shield("4k3/3n4/8/4N3/8/8/8/3R3K w - - 0 1");
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*shield, sizeof before);
    EXPECT_EQ(3, CountEffectiveBlackKingFlights(*shield, 3, 0));
    EXPECT_EQ(2, CountEffectiveBlackKingFlights(*shield, 2, 0));
    EXPECT_EQ(2, CountEffectiveBlackKingFlightsWithReach(*shield, 2, -1));
    EXPECT_EQ(0, std::memcmp(before, &*shield, sizeof before));
    // King b2 with the four edge flights a1, a2, a3, b1 (three on the a-file): with limit 3 they are judged unreal
    // (3) by every mode; the edge-half members count them as 2; with limit 4 the count stands.
    TTestRoot four("2R4K/8/8/8/3N4/8/1k6/8 w - - 0 1");
    for (int8_t mode : {0, 1, -1, -2}) {
        EXPECT_EQ(3, CountEffectiveBlackKingFlightsWithReach(*four, 3, mode)) << int(mode);
        EXPECT_EQ(3, CountEffectiveBlackKingFlights(*four, 3, mode)) << int(mode);
        EXPECT_EQ(2, CountEffectiveBlackKingFlightsEdgeHalf(*four, 3, mode)) << int(mode);
        EXPECT_EQ(4, CountEffectiveBlackKingFlights(*four, 4, mode)) << int(mode);
    }
}

TEST(CutSteps, SmallFlightTests)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t count;
        bool more;
        uint8_t central;
    } cases[] = {
        {"king a1, three free squares, two of them on the edge", "7K/8/8/8/8/8/8/k7 w - - 0 1", 2, false, 0},
        {"the same with count 1", "7K/8/8/8/8/8/8/k7 w - - 0 1", 1, true, 0},
        {"king e5 in the open", "7K/8/8/4k3/8/8/8/8 w - - 0 1", 7, true, 1},
        {"king e5, c3..f6 covered by a queen and rooks", "7K/8/3R1R2/4k3/3Q4/8/8/8 w - - 0 1", 7, false, 0},
        {"no flight", "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", 0, false, 0},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_EQ(c.more, HasBlackKingMoreFlightsEdgeOnce(*root, c.count)) << c.what;
        EXPECT_EQ(c.central, HasBlackKingCentralFlight(*root)) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

} // namespace

namespace {

TEST(CutSteps, SaveQueenRookAtOnce)
{
    const struct {
        const char* what;
        const char* fen;
        const char* move;
        TCutStepOutcome expected;
    } cases[] = {
        {"queen taken, no quick mate", "r6k/8/4P3/8/8/Q7/8/6K1 b - - 0 1", "a8a3", CUT},
        {"rook taken while White keeps its queen", "r6k/8/8/8/8/R7/8/1Q4K1 b - - 0 1", "a8a3", PASS},
        {"queen taken, Rb8 mates", "r6k/6pp/8/8/8/Q7/8/1R4K1 b - - 0 1", "a8a3", ACCEPT},
        {"nothing taken", "r6k/8/4P3/8/8/Q7/8/6K1 b - - 0 1", "a8a4", PASS},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TChessboard& child = Play(*root, c.move, SH_SAVEQUEENROOK);
        EXPECT_EQ(c.expected, RunBoth(CutStepSaveQueenRook, child, SH_SAVEQUEENROOK, c.what)) << c.what;
    }
}

TEST(CutSteps, SaveQueenRookDelayedLimit)
{
    // The queen is lost with 9 plies left and the e-pawn needs two moves: the limit becomes 5 and the move is
    // marked; without a move only the limit is written.
    for (bool withMove : {true, false}) {
        TTestRoot root("k7/8/4P3/8/8/Q7/8/1n4K1 b - - 0 1", {10, 11});
        root->m_pSearchContext->m_state.m_bSaveQueenRookDelayed = 1;
        TChessboard& child = Play(*root, "b1a3", SH_SAVEQUEENROOK);
        ASSERT_EQ(2, GetFreePawnPromotionMoves(child, true));
        TMove move = child.m_lastMove;
        bool undecided = false;
        EXPECT_EQ(PASS, RunCutStep<false>(CutStepSaveQueenRook, child, withMove ? &move : nullptr, undecided));
        EXPECT_EQ(5, root->m_pSearchContext->m_state.m_wSaveQueenPlies);
        EXPECT_EQ(withMove ? MOVE_MARK_CUT_TEST : 0, move.kind & MOVE_MARK_CUT_TEST);
        EXPECT_EQ(0, root->m_pSearchContext->m_state.m_bSaveQueenRookLostRook);
    }
}

TEST(CutSteps, SaveQueenRookDelayedDeadline)
{
    // A tolerated loss with limit 5: at 5 plies left nothing happens, at 4 and 3 a line without a White queen is
    // cut (one with a queen passes), at 2 the tolerance ends in the position and its parent.
    const struct {
        int plies;
        const char* fen;
        TCutStepOutcome expected;
        bool flagKept;
    } cases[] = {
        {5, "7k/8/8/8/8/8/8/K7 b - - 0 1", PASS, true},
        {4, "7k/8/8/8/8/8/8/K7 b - - 0 1", CUT, true},
        {3, "7k/8/8/8/8/8/8/K7 b - - 0 1", CUT, true},
        {3, "7k/8/8/8/8/8/8/K1Q5 b - - 0 1", PASS, true},
        {2, "7k/8/8/8/8/8/8/K7 b - - 0 1", PASS, false},
    };
    for (const auto& c : cases) {
        const std::string what = "plies " + std::to_string(c.plies) + " " + c.fen;
        TTestRoot root(c.fen, {c.plies + 1, 11});
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_bSaveQueenRookDelayed = 1;
        state.m_wSaveQueenPlies = 5;
        root->m_wStateFlags |= SF_WHITE_QUEEN_LOST;
        TChessboard& child = Play(*root, root->IsWhiteToMove() ? "a1a2" : "h8g8", SH_SAVEQUEENROOK);
        child.m_wStateFlags |= SF_WHITE_QUEEN_LOST;
        bool undecided = false;
        EXPECT_EQ(c.expected, RunCutStep<false>(CutStepSaveQueenRook, child, nullptr, undecided)) << what;
        EXPECT_EQ(c.flagKept, (child.m_wStateFlags & SF_WHITE_QUEEN_LOST) != 0) << what;
        EXPECT_EQ(c.flagKept, (root->m_wStateFlags & SF_WHITE_QUEEN_LOST) != 0) << what;
    }
}

TEST(CutSteps, BlackShortOfReplies)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"mated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 1},
        {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
        {"one legal move", "7k/8/5K2/8/8/8/8/6R1 b - - 0 1", 1},
        {"two pawn moves, king on the edge without flights", "7k/5Q2/6K1/8/8/p1p5/8/8 b - - 0 1", 2},
        {"many moves", "7k/8/8/8/8/8/8/K7 b - - 0 1", 0},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, IsBlackShortOfReplies(*root)) << c.what;
    }
}

} // namespace

namespace {

TEST(CutSteps, DontLoseFigures)
{
    const struct {
        const char* what;
        const char* fen;
        const char* line;
        uint8_t pawns;     // the pawn option
        uint8_t allowance; // officers White may lose
        TCutStepOutcome expected;
        bool marked;
    } cases[] = {
        {"knight taken within the allowance", "8/8/8/4k3/r2N4/8/8/6KR b - - 0 1", "a4d4", 0, 1, PASS, false},
        {"knight taken, no allowance, king with room", "8/8/8/4k3/r2N4/8/8/6KR b - - 0 1", "a4d4", 0, 0, CUT, false},
        {"pawns counted, knight taken", "8/8/8/4k3/r2N4/8/8/6KR b - - 0 1", "a4d4", 1, 1, CUT, false},
        {"promotable pawns: a pawn taken on the 5th rank", "8/8/4k3/3P4/8/8/8/B5K1 b - - 0 1", "e6d5", 2, 0, PASS, false},
        {"promotable pawns: a pawn taken on the 6th rank", "8/4k3/3P4/8/8/8/8/B5K1 b - - 0 1", "e7d6", 2, 0, CUT, false},
        {"pawns not counted: a pawn taken on the 6th rank", "8/4k3/3P4/8/8/8/8/B5K1 b - - 0 1", "e7d6", 0, 0, PASS, false},
        {"Black takes back on d5", "k2r4/8/8/3r4/8/8/3R4/K7 w - - 0 1", "d2d5 d8d5", 0, 0, PASS, false},
        {"knight taken, Re8 mates", "6k1/b4ppp/8/8/3N4/8/7K/4R3 b - - 0 1", "a7d4", 0, 0, ACCEPT, false},
        {"knight taken, the king boxed in facing a queen", "6rk/6pp/8/8/r2N4/8/8/Q5K1 b - - 0 1", "a4d4", 0, 0, PASS,
         true},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TSearchState& state = root->m_pSearchContext->m_state;
        state.DontLoseFiguresScope = c.pawns;
        state.m_byOfficerLossAllowance = c.allowance;
        TChessboard& child = Play(*root, c.line, SH_DONTLOSEANYFIGURES);
        EXPECT_EQ(c.expected, RunBoth(CutStepDontLoseFigures, child, SH_DONTLOSEANYFIGURES, c.what)) << c.what;
        TMove move = child.m_lastMove;
        bool undecided = false;
        RunCutStep<false>(CutStepDontLoseFigures, child, &move, undecided);
        EXPECT_EQ(c.marked, (move.kind & MOVE_MARK_NODE_FILTER) != 0) << c.what;
    }
}

} // namespace

namespace {

TEST(CutSteps, SurroundedKingStrictAndTight)
{
    const struct {
        const char* what;
        const char* fen;
        const char* move;
        bool strict;
        int16_t setup;
        TCutStepOutcome expected;
    } cases[] = {
        {"strict, one flight", "8/7k/8/8/8/8/8/K5R1 b - - 0 1", "h7h8", true, 0, PASS},
        {"strict, king in the open", "8/8/8/4k3/8/8/8/K7 b - - 0 1", "e5e4", true, 0, CUT},
        {"tight, one flight", "8/7k/8/8/8/8/8/K5R1 b - - 0 1", "h7h8", false, 0x2, PASS},
        {"tight, king in the open", "8/8/8/4k3/8/8/8/K7 b - - 0 1", "e5e4", false, 0x2, CUT},
        {"tight, switched off by the analysis", "8/8/8/4k3/8/8/8/K7 b - - 0 1", "e5e4", false, 0x402, PASS},
        {"normal form, bare kings: no White queen to rescue it", "8/8/8/4k3/8/8/8/K7 b - - 0 1", "e5e4", false, 0, CUT},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        root->m_pSearchContext->m_state.bSurroundedStrict = c.strict;
        root->m_shSetupFlags = c.setup;
        TChessboard& child = Play(*root, c.move, SH_ASSERTBLACKKINGSURROUNDED);
        EXPECT_EQ(c.expected, RunBoth(CutStepSurroundedKing, child, SH_ASSERTBLACKKINGSURROUNDED, c.what)) << c.what;
    }
}

} // namespace

namespace {

TEST(CutSteps, EdgeCheckDeferral)
{
    constexpr auto CUT_D = TEdgeDeferral::Cut;
    constexpr auto PASS_D = TEdgeDeferral::Pass;
    constexpr auto NONE = TEdgeDeferral::NotDeferred;
    const struct {
        const char* what;
        const char* fen;
        int plies;
        int moves;       // "defer check" moves
        uint8_t relax;   // captured figures that relax the heuristic
        bool running;    // a deferral already runs, limit 11
        TEdgeDeferral expected;
        int limit;       // the limit afterwards (11 unless a deferral starts)
    } cases[] = {
        {"d = 2 at 15 plies", "8/2r5/8/8/7k/8/8/K7 w - - 0 1", 15, 2, 1, false, PASS_D, 11},
        {"d = 2 at 13 plies", "8/2r5/8/8/7k/8/8/K7 w - - 0 1", 13, 2, 1, false, PASS_D, 9},
        {"d = 8 at 9 plies", "8/2r5/8/8/7k/8/8/K7 w - - 0 1", 9, 8, 1, false, PASS_D, 1},
        {"running, 9 plies below the limit", "8/2r5/8/8/7k/8/8/K7 w - - 0 1", 9, 2, 1, true, CUT_D, 11},
        {"running, 11 plies at the limit", "8/2r5/8/8/7k/8/8/K7 w - - 0 1", 11, 2, 1, true, PASS_D, 11},
        {"no deferral moves", "8/2r5/8/8/7k/8/8/K7 w - - 0 1", 15, 0, 1, false, NONE, 11},
        {"no capture relaxation", "8/2r5/8/8/7k/8/8/K7 w - - 0 1", 15, 2, 0, false, NONE, 11},
        {"bare Black king, no White pawn", "8/8/8/8/7k/8/8/K5R1 w - - 0 1", 15, 2, 1, false, CUT_D, 11},
        {"bare Black king, a pawn two moves from promoting", "8/8/4P3/8/7k/8/8/K5R1 w - - 0 1", 15, 2, 1, false,
         PASS_D, 11},
        {"bare Black king, a pawn three moves away", "8/8/8/4P3/7k/8/8/K5R1 w - - 0 1", 15, 2, 1, false, CUT_D, 11},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {c.plies, 21});
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_wEdgeReturnMoves = static_cast<int16_t>(c.moves);
        state.EdgeRelaxCaptures = c.relax;
        state.bEdgeRelaxExtEdgeOnly = 0;
        state.bEdgeRelaxSkipDeferCheck = 1;
        state.m_wEdgeReturnPlies = 11;
        if (c.running)
            root->m_wStateFlags |= SF_KING_LEFT_EDGE;
        TMove move = MakeMove(Sq("h5"), Sq("h4"));
        EXPECT_EQ(c.expected, ApplyEdgeCheckDeferral(*root, &move)) << c.what;
        EXPECT_EQ(c.limit, state.m_wEdgeReturnPlies) << c.what;
        const bool started = c.expected == PASS_D && !c.running;
        EXPECT_EQ(started, (move.kind & MOVE_MARK_CUT_TEST) != 0) << c.what;
    }
    // The extended-edge-only relaxation leaves the edge heuristic without deferral.
    TTestRoot root("8/2r5/8/8/7k/8/8/K7 w - - 0 1", {15, 21});
    root->m_pSearchContext->m_state.m_wEdgeReturnMoves = 2;
    root->m_pSearchContext->m_state.EdgeRelaxCaptures = 1;
    root->m_pSearchContext->m_state.bEdgeRelaxExtEdgeOnly = 1;
    EXPECT_EQ(NONE, ApplyEdgeCheckDeferral(*root, nullptr));
}

} // namespace

namespace {

TEST(CutSteps, SurroundedKingFlightLimit)
{
    const struct {
        const char* what;
        const char* fen;
        const char* line;
        uint8_t limit;
    } cases[] = {
        {"bare king, three White officers, quiet move, kings 4 apart", "8/8/8/4k3/8/8/8/KBBN4 w - - 0 1",
         "a1a2 e5e6", 4},
        {"bare king after White took its last pawn, kings 3 apart", "8/8/8/8/3k4/2p5/1B6/2K1NB2 w - - 0 1",
         "b2c3 d4e4", 6},
        {"Black keeps a knight", "7n/8/8/4k3/8/8/8/KBBN4 w - - 0 1", "a1a2 e5e6", 3},
        {"three White queens, fewer than five officers", "8/8/8/4k3/8/8/8/KQQQ4 w - - 0 1", "a1a2 e5e6", 5},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TChessboard& child = Play(*root, c.line, SH_ASSERTBLACKKINGSURROUNDED);
        uint8_t flights = 0;
        EXPECT_EQ(c.limit, SurroundedKingFlightLimit(child, &flights)) << c.what;
    }
}

} // namespace
