// Score terms of the Black-reply ordering for running pawns, officer and pawn moves, threats to the White queen and
// the closing terms, and the predicates they ask. Each case sets up the position before the reply from a FEN
// (Black to move), makes the reply with the real move maker onto the next stack slot, sets the ordering's values
// the term reads by hand, and checks the points and the adjustment the group adds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_scoring.h"

namespace {

using TPrepare = void (*)(TReplyScoring&);

struct TReplyCase {
    const char* what;
    const char* fen;
    const char* move; // "e7e5", a promotion with its letter ("c2c1q")
    int points;
    int adjustment;
    TPrepare prepare = nullptr;
    TPlies plies = {};
};

TMove ParseMove(const std::string& text)
{
    uint8_t kind = 0;
    if (text.size() == 5)
        kind = text[4] == 'q' ? KIND_QUEEN : text[4] == 'r' ? KIND_ROOK : text[4] == 'b' ? KIND_BISHOP : KIND_KNIGHT;
    return MakeMove(Sq(text.substr(0, 2).c_str()), Sq(text.substr(2, 2).c_str()), kind);
}

// The position before the reply with its context, the child after it, and the ordering's state for the reply.
class TReplyState {
public:
    TReplyState(const char* fen, const char* move, TPlies plies) : m_root(fen, plies)
    {
        TChessboard& b = *m_root;
        b.m_pProblem = &m_problem;
        TChessboard* child = ChildSlot(b);
        *child = b;
        child->m_pParent = &b;
        TMove m = ParseMove(move);
        m_byMade = child->MakeBlackMove(&m, false);
        m_state.m_pPosition = &b;
        m_state.m_pChild = child;
        std::memset(m_state.m_pass.m_byLineCountCache, 255, sizeof m_state.m_pass.m_byLineCountCache);
        TReplyValues& r = m_state.m_reply;
        r.m_move = m;
        r.m_byFrom = m.from, r.m_byTo = m.to;
        r.m_byFromFile = static_cast<uint8_t>(FileOf(m.from)), r.m_byFromRank = static_cast<uint8_t>(RankOf(m.from));
        r.m_byToFile = static_cast<uint8_t>(FileOf(m.to)), r.m_byToRank = static_cast<uint8_t>(RankOf(m.to));
        r.m_byMovingPiece = b.m_board[m.from];
        r.m_byCapturedKind = m.from != m.to ? b.m_board[m.to] & KIND_MASK : 0;
        m_state.m_call.m_byWhiteOfficers = static_cast<uint8_t>(WhiteOfficers(b));
        m_state.m_call.m_byBlackOfficers = static_cast<uint8_t>(BlackOfficers(b));
    }

    TTestRoot m_root;
    TChessProblem m_problem;
    TReplyScoring m_state{};
    uint8_t m_byMade = 0;
};

void RunCases(void (*group)(TReplyScoring&), const TReplyCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const TReplyCase& c = cases[i];
        TReplyState state(c.fen, c.move, c.plies);
        ASSERT_NE(0, state.m_byMade) << c.what;
        if (c.prepare != nullptr)
            c.prepare(state.m_state);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, state.m_state.m_pChild->m_board, 64);
        group(state.m_state);
        EXPECT_EQ(c.points, state.m_state.m_reply.m_shPoints) << c.what;
        EXPECT_EQ(c.adjustment, state.m_state.m_reply.m_shAdjustment) << c.what;
        EXPECT_EQ(0, std::memcmp(before, state.m_state.m_pChild->m_board, 64)) << c.what << ": the child's board changed";
    }
}

void ListRunningPawn(TReplyScoring& s, const char* square, uint8_t flag)
{
    s.m_call.m_bOneList = true;
    s.m_call.m_runningPawns.AddUnique(Sq(square));
    s.m_call.m_byRunningPawnCaptureFlags[s.m_call.m_runningPawns.m_byCount - 1] = flag;
}

TEST(ReplyTermsOfficers, RunningPawns)
{
    const TReplyCase cases[] = {
        {"a king onto the square in front of a running pawn: +2 for the blocked path, +1 for the square",
         "7K/7R/8/8/8/2p5/8/3k4 b - - 0 1", "d1c2", 0, 3, [](TReplyScoring& s) { ListRunningPawn(s, "c3", 0); }},
        {"the listed pawn promotes: its entry is passed over", "7K/7R/8/8/8/8/2p5/k7 b - - 0 1", "c2c1q", 0, 0,
         [](TReplyScoring& s) { ListRunningPawn(s, "c2", 1); }},
        {"without the one-list flag nothing is scored", "7K/7R/8/8/8/2p5/8/3k4 b - - 0 1", "d1c2", 0, 1,
         [](TReplyScoring& s) {
             ListRunningPawn(s, "c3", 0);
             s.m_call.m_bOneList = false;
         }},
        {"a bishop shuts the rook's file: a capturable pawn (mark 1) is safe now, -2; the bishop hangs, +2 points",
         "K1R5/8/8/1b6/8/2p5/8/7k b - - 0 1", "b5c4", 2, -2, [](TReplyScoring& s) { ListRunningPawn(s, "c3", 1); }},
        {"a bishop opens the rook's file: the pawn can be taken for sure (mark 0), +4",
         "K1R5/8/8/2b5/8/2p5/8/7k b - - 0 1", "c5e7", 0, 4, [](TReplyScoring& s) { ListRunningPawn(s, "c3", 0); }},
        {"the same under the low-material condition: a capture counts 2 only when it is sure",
         "K1R5/8/8/2b5/8/2p5/8/7k b - - 0 1", "c5e7", 0, 4, [](TReplyScoring& s) {
             ListRunningPawn(s, "c3", 0);
             s.m_call.m_bLowMaterial = true;
         }},
    };
    RunCases(ScoreReplyOfficerMove, cases, std::size(cases));
}

TEST(ReplyTermsOfficers, BishopMoves)
{
    const TReplyCase cases[] = {
        {"onto an end of a cornered knight's diagonal", "7k/8/7K/8/8/1b6/4R3/N7 b - - 0 1", "b3a4", -2, 0},
        {"off an end of that diagonal", "7k/8/7K/8/b7/8/4R3/N7 b - - 0 1", "a4b5", 2, 0},
        {"from one end to the other: -2 + 2", "7k/8/7K/8/8/8/4R3/N2b4 b - - 0 1", "d1a4", 0, 0},
        {"left hanging: +2 points", "7k/8/7K/8/8/8/8/3b1R2 b - - 0 1", "d1f3", 2, 0},
        {"left hanging with a negative figure sub-score: +1 adjustment instead", "7k/8/7K/8/8/8/8/3b1R2 b - - 0 1",
         "d1f3", 0, 1, [](TReplyScoring& s) { s.m_reply.m_chFigureScore = -2; }},
        {"left hanging on the key diagonal: no key-diagonal term", "7k/8/7K/8/8/8/8/3b1R2 b - - 0 1", "d1f3", 2, 0,
         [](TReplyScoring& s) {
             s.m_pPosition->m_dwSpecialHeuristics |= SH_KEYDIAGONAL;
             s.m_pPosition->m_pProblem->m_shKeyDiagonal = static_cast<int16_t>(Sq("d1") | Sq("h5") << 8);
         }},
        {"safe on the key diagonal: -3", "7k/8/7K/8/8/8/8/3b1R2 b - - 0 1", "d1e2", -3, 0, [](TReplyScoring& s) {
             s.m_pPosition->m_dwSpecialHeuristics |= SH_KEYDIAGONAL;
             s.m_pPosition->m_pProblem->m_shKeyDiagonal = static_cast<int16_t>(Sq("d1") | Sq("h5") << 8);
         }},
    };
    RunCases(ScoreReplyOfficerMove, cases, std::size(cases));
}

TEST(ReplyTermsOfficers, KnightMoves)
{
    const TReplyCase cases[] = {
        {"a1-b3 leaves the corner: centre value 3 to 2", "7k/8/7K/8/8/8/4R3/n7 b - - 0 1", "a1b3", 0, -1},
        {"a check gets no centralisation", "7k/8/8/8/3n4/8/4R3/6K1 b - - 0 1", "d4f3", 0, 0},
        {"a capture of a bishop gets none either", "7k/8/7K/8/3n4/5B2/4R3/8 b - - 0 1", "d4f3", 0, 0},
        {"nor a knight that was en prise where it stood", "7k/8/7K/8/8/8/4R3/n7 b - - 0 1", "a1b3", 0, 0,
         [](TReplyScoring& s) { s.m_pass.m_bEnPriseResult = true; }},
        {"few White officers, two Black ones: -1 for each White line piece a jump away",
         "7k/8/7K/8/8/1n6/4R3/1B6 b - - 0 1", "b3d2", 0, -1, [](TReplyScoring& s) {
             s.m_call.m_byWhiteOfficers = 2;
             s.m_call.m_byBlackOfficers = 2;
         }},
    };
    RunCases(ScoreReplyOfficerMove, cases, std::size(cases));
}

TEST(ReplyTermsOfficers, RookAndQueenOnAttackedSquares)
{
    const TReplyCase cases[] = {
        {"a rook attacked twice and defended once: +3", "3r3k/8/5b2/8/8/8/2N1N3/7K b - - 0 1", "d8d4", 3, 0},
        {"the same with check and 12 or more plies left: +3 +2 +1", "3r3k/8/8/8/b7/2N1N3/8/7K b - - 0 1", "d8d1", 6,
         0},
        {"with check and fewer plies: +3 +2", "3r3k/8/8/8/b7/2N1N3/8/7K b - - 0 1", "d8d1", 5, 0, nullptr, {10, 11}},
        {"a rook attacked by a pawn only and defended: +3", "3r3k/8/5b2/8/8/4P3/8/7K b - - 0 1", "d8d4", 3, 0},
        {"a rook beside the White king, defended by its own king: set-up flag 0x2 rates the distance to the king",
         "7k/r7/7K/8/8/8/8/8 b - - 0 1", "a7g7", -1, 0, [](TReplyScoring& s) { s.m_pPosition->m_shSetupFlags |= 0x2; }},
        {"a rook onto the key line: -3", "7k/8/7K/8/8/8/8/r7 b - - 0 1", "a1e1", -3, 0, [](TReplyScoring& s) {
             s.m_pPosition->m_dwSpecialHeuristics = SH_KEYLINE;
             s.m_pPosition->m_pProblem->m_nKeyLine = 4;
         }},
        {"a rook beside the key line: its mobility and lines only", "7k/8/7K/8/8/8/8/r7 b - - 0 1", "a1d1", 0, 0,
         [](TReplyScoring& s) {
             s.m_pPosition->m_dwSpecialHeuristics = SH_KEYLINE;
             s.m_pPosition->m_pProblem->m_nKeyLine = 4;
         }},
        {"a queen attacked by a rook and defended by a pawn: +5", "3q3k/8/8/4p3/8/8/8/3R3K b - - 0 1", "d8d4", 5, 0},
        {"a queen taking the queen in that case: +4", "3q3k/8/8/4p3/3Q4/8/8/3R3K b - - 0 1", "d8d4", 4, 0},
        {"the same under SH_FINDFORCEDMATE: +1", "3q3k/8/8/4p3/3Q4/8/8/3R3K b - - 0 1", "d8d4", 1, 0,
         [](TReplyScoring& s) { s.m_pPosition->m_dwSpecialHeuristics = SH_FINDFORCEDMATE; }},
        {"a safe queen capture gets no queen term", "3q3k/8/8/8/3Q4/8/8/7K b - - 0 1", "d8d4", 0, 0},
        {"a queen beside its king, attacked twice and defended by the king alone, giving check: +5, adjustment +6",
         "8/8/8/6R1/8/7B/4K2k/7q b - - 0 1", "h1g2", 5, 6},
        {"the same with set-up flag 0x2: +5 +4", "8/8/8/6R1/8/7B/4K2k/7q b - - 0 1", "h1g2", 9, 0,
         [](TReplyScoring& s) { s.m_pPosition->m_shSetupFlags |= 0x2; }},
    };
    RunCases(ScoreReplyOfficerMove, cases, std::size(cases));
}

TEST(ReplyTermsPawns, PathAndClosingTerms)
{
    const TReplyCase cases[] = {
        {"to the 3rd rank with 5 plies left in A: no path term", "KR6/8/8/8/4p3/8/8/7k b - - 0 1", "e4e3", 0, 0,
         nullptr, {6, 7}},
        {"with 7 plies left: -2, and -1 for a pawn White cannot stop", "KR6/8/8/8/4p3/8/8/7k b - - 0 1", "e4e3", 0,
         -3, nullptr, {8, 9}},
        {"a White piece below on the file, three officers in all or fewer: +4 and nothing else",
         "KR6/8/8/8/4p3/8/8/4N2k b - - 0 1", "e4e3", 0, 4},
        {"to the 2nd rank, promotion square free and unattacked, no Black queen: -2 -6",
         "KR6/8/8/8/8/4p3/8/7k b - - 0 1", "e3e2", 0, -8},
        {"the same with a Black queen: -2 -3", "KR6/8/8/8/2q5/4p3/8/7k b - - 0 1", "e3e2", 0, -5},
        {"White attacks the promotion square, Black does not defend it: -2 only", "KR6/8/8/8/8/4p2k/8/1R6 b - - 0 1",
         "e3e2", 0, -2},
        {"set-up flag 0x2, a double step: points -1, adjustment -1, and +2 for the double step",
         "KR6/4p3/8/8/8/8/8/7k b - - 0 1", "e7e5", -1, 1, [](TReplyScoring& s) { s.m_pPosition->m_shSetupFlags |= 0x2; }},
        {"leaving the king for a farther square, the king without a flight: -2",
         "7k/6pp/5N2/8/8/8/R7/K7 b - - 0 1", "g7g6", -2, -1},
        {"a promotion gets the closing terms only", "KR6/8/8/8/8/8/4p3/7k b - - 0 1", "e2e1q", 0, 0},
        {"under SH_SAVEQUEEN/ROOK a step to the 2nd rank whose promotion square a defended rook covers: -7",
         "K7/7R/8/8/8/4p3/1k6/r7 b - - 0 1", "e3e2", -7, -8,
         [](TReplyScoring& s) { s.m_pPosition->m_dwSpecialHeuristics = SH_SAVEQUEENROOK; }},
        {"the same without the heuristic", "K7/7R/8/8/8/4p3/1k6/r7 b - - 0 1", "e3e2", 0, -8},
        {"the same inside the short horizon", "K7/7R/8/8/8/4p3/1k6/r7 b - - 0 1", "e3e2", 0, -8,
         [](TReplyScoring& s) {
             s.m_pPosition->m_dwSpecialHeuristics = SH_SAVEQUEENROOK;
             s.m_call.m_bShortHorizon = true;
         }},
    };
    RunCases(ScoreReplyBlackPawnMove, cases, std::size(cases));
}

TEST(ReplyTermsQueen, DirectAndUncoveredAttacks)
{
    const TReplyCase cases[] = {
        {"a rook onto the queen's rank behind a piece, giving check: the check term alone, -2 -1",
         "7k/8/8/2Q1P2r/8/8/8/6K1 b - - 0 1", "h5g5", -3, 0},
        {"a rook attacking the queen from an unprotected square, giving check: the check term only",
         "7k/8/8/2Q4r/8/8/8/6K1 b - - 0 1", "h5g5", -3, 0},
        {"the same under light scoring: the queen penalty too", "7k/8/8/2Q4r/8/8/8/6K1 b - - 0 1", "h5g5", -3, -2,
         [](TReplyScoring& s) { s.m_call.m_bLightScoring = true; }},
        {"a knight fork of king and a queen without a safe move: penalty, -7, check -3 -1",
         "7k/8/8/8/8/4n3/PP6/QN2K3 b - - 0 1", "e3c2", -11, -2},
        {"the same fork with set-up flag 0x2", "7k/8/8/8/8/4n3/PP6/QN2K3 b - - 0 1", "e3c2", -12, 0,
         [](TReplyScoring& s) { s.m_pPosition->m_shSetupFlags |= 0x2; }},
        {"the fork onto a square White covers: nothing", "7k/8/8/8/8/3Bn3/PP6/QN2K3 b - - 0 1", "e3c2", 0, 0},
        {"a bishop uncovers a defended rook on the queen's rank, the queen lost: -7",
         "7k/8/8/8/8/8/PP3p1K/Q1b1r3 b - - 0 1", "c1e3", -7, 0},
        {"the same rook undefended: nothing", "7k/8/8/8/8/8/PP5K/Q1b1r3 b - - 0 1", "c1e3", 0, 0},
        {"two White queens: the group is passed over", "7k/8/8/2Q4r/8/8/Q7/6K1 b - - 0 1", "h5g5", 0, 0},
    };
    RunCases(ScoreReplyQueenThreats, cases, std::size(cases));
}

void ListAttackedOfficer(TReplyScoring& s, const char* square)
{
    s.m_call.m_byAttackedOfficerSquares[s.m_call.m_byAttackedOfficerCount] = Sq(square);
    s.m_call.m_byAttackedOfficerFlags[s.m_call.m_byAttackedOfficerCount++] = 0;
}

void SetLeadingPawn(TReplyScoring& s, const char* square)
{
    s.m_pPosition->m_shSetupFlags |= 0x8;
    s.m_pass.m_byLeadingWhitePawn = Sq(square);
}

TEST(ReplyTermsClosing, Terms)
{
    const TReplyCase cases[] = {
        {"the reply takes White's only pawn, the leading one: -10", "8/8/8/3k4/4P3/8/8/K6R b - - 0 1", "d5e4", -10, 0,
         [](TReplyScoring& s) { SetLeadingPawn(s, "e4"); }},
        {"a knight comes two steps nearer the pawn's front square and attacks the pawn: v = -2 - 4",
         "8/6k1/8/7n/4P3/8/R7/K7 b - - 0 1", "h5f6", 0, -6, [](TReplyScoring& s) { SetLeadingPawn(s, "e4"); }},
        {"the same when a White knight attacks the knight's square: v is not added",
         "8/6k1/8/3N3n/4P3/8/R7/K7 b - - 0 1", "h5f6", 0, 0, [](TReplyScoring& s) { SetLeadingPawn(s, "e4"); }},
        {"a promotion chance taken away under SH_SAVEQUEEN/ROOK, 20 plies, two officers, no queen: -13, -2",
         "8/3P4/7r/8/8/k3K3/8/5BN1 b - - 0 1", "h6h8", -13, -2,
         [](TReplyScoring& s) {
             s.m_pass.m_bWhitePromotion = true;
             s.m_pPosition->m_dwSpecialHeuristics = SH_SAVEQUEENROOK;
         },
         {20, 21}},
        {"a reply from the second ring beside an edge king under SH_KEEPKINGONTHEEDGE: -1",
         "7k/6n1/8/8/8/8/R7/K7 b - - 0 1", "g7e6", -1, 0,
         [](TReplyScoring& s) { s.m_pPosition->m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE; }},
        {"under SH_FINDFORCEDMATE a reply after which White mates in one: +6", "7k/1p4pp/8/8/8/8/8/R5K1 b - - 0 1",
         "b7b6", 6, 0, [](TReplyScoring& s) { s.m_pPosition->m_dwSpecialHeuristics = SH_FINDFORCEDMATE; }},
        {"under SH_FINDFORCEDMATE, no White check and no capture on the square: -1 and adjustment -14",
         "7k/1p6/8/8/8/8/8/KN6 b - - 0 1", "b7b6", -1, -14,
         [](TReplyScoring& s) { s.m_pPosition->m_dwSpecialHeuristics = SH_FINDFORCEDMATE; }},
        {"in solve kind 2 a check with a piece White cannot take, 8 men: -6", "3r3k/pp6/8/8/8/B7/5PP1/6K1 b - - 0 1",
         "d8d1", 0, -6, [](TReplyScoring& s) { s.m_pPosition->m_bySolveKind = 2; }},
        {"the same in solve kind 0: nothing", "3r3k/pp6/8/8/8/B7/5PP1/6K1 b - - 0 1", "d8d1", 0, 0},
        {"a hanging rook defended (-3) while a bishop is left to the opened file (2): -1 in all",
         "7k/1b6/8/4r3/1n6/8/8/1R2R1K1 b - - 0 1", "b4c6", -1, 0, [](TReplyScoring& s) { ListAttackedOfficer(s, "e5"); }},
        {"the same with a queen left to the file (4): +4", "7k/1q6/8/4r3/1n6/8/8/1R2R1K1 b - - 0 1", "b4c6", 4, 0,
         [](TReplyScoring& s) { ListAttackedOfficer(s, "e5"); }},
        {"a material-gain reply: -5", "7k/1p4pp/8/8/8/8/8/R5K1 b - - 0 1", "b7b6", -5, 0,
         [](TReplyScoring& s) {
             s.m_pass.m_byMaterialGainReplyCount = 1;
             s.m_pass.m_materialGainReplies[0] = MakeMove(Sq("b7"), Sq("b6"));
         }},
    };
    RunCases(ScoreReplyClosingTerms, cases, std::size(cases));
}

TEST(ReplyTermsClosing, LonePromotionChanceKeptGetsNothing)
{
    // The pawn can still promote after the reply: no promotion term.
    TReplyState state("8/3P4/8/7r/8/k3K3/8/5BN1 b - - 0 1", "h5h4", {20, 21});
    state.m_state.m_pass.m_bWhitePromotion = true;
    state.m_state.m_pPosition->m_dwSpecialHeuristics = SH_SAVEQUEENROOK;
    ScoreReplyClosingTerms(state.m_state);
    EXPECT_EQ(0, state.m_state.m_reply.m_shPoints);
    EXPECT_EQ(0, state.m_state.m_reply.m_shAdjustment);
}

// ---- Predicates -----------------------------------------------------------------------------------------------

TEST(ReplyTermPredicates, BlackPawnRuns)
{
    const struct {
        const char* what;
        const char* fen;
        const char* pawn;
        uint8_t expected;
    } cases[] = {
        {"nothing in the way", "KR6/8/8/8/4p3/8/8/7k w - - 0 1", "e4", 1},
        {"a rook guards a square of the path", "K6k/8/8/8/4p3/8/R7/8 w - - 0 1", "e4", 0},
        {"the White king next to the pawn takes it", "8/8/8/8/4p3/4K3/8/7k w - - 0 1", "e4", 0},
        {"a White pawn takes it", "K7/8/8/8/4p3/3P4/8/7k w - - 0 1", "e4", 0},
        {"a Black pawn on the way", "K7/8/8/8/4p3/4p3/8/7k w - - 0 1", "e4", 0},
        {"Black to move takes a White piece below and runs from there", "K7/8/8/8/4p3/3N4/8/7k b - - 0 1", "e4", 1},
        {"a lone bishop blocks the promotion square and a rook can take it: undecided",
         "k6K/8/8/8/8/8/4p3/r3B3 w - - 0 1", "e2", 255},
        {"the same with the White king one step from guarding the bishop", "k7/8/8/8/8/8/4p3/r3B1K1 w - - 0 1", "e2", 0},
        {"the first attacker found decides: a pinned pawn, though a knight attacks too",
         "7k/8/8/3N4/8/2p5/KP5r/8 w - - 0 1", "c3", 1},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const uint8_t p = Sq(c.pawn);
        EXPECT_EQ(c.expected, IsBlackPawnSafe(*root, FileOf(p), RankOf(p), 0)) << c.what;
    }
}

TEST(ReplyTermPredicates, QueenSquaresAndOfficersNextToTheKing)
{
    {
        TTestRoot boxed("7k/8/8/8/8/8/PP6/QN2K3 w - - 0 1");
        EXPECT_FALSE(HasSafeWhiteQueenMove(*boxed, Sq("a1")));
        TTestRoot open("7k/8/8/8/8/8/1P6/QN2K3 w - - 0 1");
        EXPECT_TRUE(HasSafeWhiteQueenMove(*open, Sq("a1")));
        TTestRoot covered("7k/8/8/8/8/8/Pr6/QN2K3 w - - 0 1"); // b2 defended by nothing: the queen takes the rook
        EXPECT_TRUE(HasSafeWhiteQueenMove(*covered, Sq("a1")));
        TTestRoot reachesQueen("7k/8/8/8/8/8/PP6/Qq2K3 w - - 0 1");
        EXPECT_TRUE(HasSafeWhiteQueenMove(*reachesQueen, Sq("a1"))) << "a line that reaches the Black queen";
    }
    const struct {
        const char* what;
        const char* fen;
        uint16_t expected;
    } cases[] = {
        {"one knight next to the king", "8/8/3N4/4k3/8/8/8/K7 w - - 0 1", 1},
        {"two undefended knights", "8/8/3N4/4k3/5N2/8/8/K7 w - - 0 1", 0x0202},
        {"a rook far away defends one of them", "8/8/3N4/4k3/R4N2/8/8/K7 w - - 0 1", 0x0102},
        {"an officer defended only by a winnable one is winnable too", "8/8/3N4/4k3/4B3/8/8/K7 w - - 0 1", 0x0202},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, CountUndefendedWhiteOfficersNextToBlackKing(*root)) << c.what;
    }
}

TEST(ReplyTermPredicates, QueenChecksAndMateThreats)
{
    TTestRoot takes("7k/8/8/8/8/2r5/8/K1Q5 w - - 0 1");
    EXPECT_TRUE(CanWhiteQueenCaptureWithCheck(*takes, FileOf(Sq("c3")), RankOf(Sq("c3")))) << "Qxc3+ takes it";
    TTestRoot defended("7k/8/8/8/1p6/2r5/8/K1Q5 w - - 0 1");
    EXPECT_FALSE(CanWhiteQueenCaptureWithCheck(*defended, FileOf(Sq("c3")), RankOf(Sq("c3"))))
        << "the pawn takes back: the queen's check onto the square decides";
    TTestRoot fork("7k/8/8/8/8/8/1r6/K1Q5 w - - 0 1");
    EXPECT_TRUE(CanWhiteQueenCaptureWithCheck(*fork, FileOf(Sq("b2")), RankOf(Sq("b2"))))
        << "Qc3+ hits the rook along the diagonal";

    TTestRoot backRank("7k/6pp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_TRUE(HasWhiteMateInTwoOrMateThreat(*backRank));
    TTestRoot lastPly("7k/6pp/8/8/8/8/8/R5K1 w - - 0 1", {1, 1});
    EXPECT_FALSE(HasWhiteMateInTwoOrMateThreat(*lastPly)) << "one ply left: no move is tried";
    TTestRoot quiet("7k/8/8/8/8/8/8/KN6 w - - 0 1");
    EXPECT_FALSE(HasWhiteMateInTwoOrMateThreat(*quiet));
}

TEST(ReplyTermPredicates, WinnablePieceNextToTheWhiteKing)
{
    // The Black bishop has just come to d5, pinning the White knight on g2 against its king; the Black queen on g8
    // attacks it as well, and no White piece defends it.
    TReplyState pinned("b5qk/8/8/8/8/8/P5N1/7K b - - 0 1", "a8d5", {});
    TChessboard& a = *pinned.m_state.m_pChild;
    EXPECT_EQ(3, GetWinnableWhitePieceNextToKing(a));
    EXPECT_EQ(3, GetWinnableWhitePieceNextToKingOnLine(a));
    TReplyState defended("b5qk/8/8/8/8/8/P5N1/6RK b - - 0 1", "a8d5", {});
    EXPECT_EQ(0, GetWinnableWhitePieceNextToKing(*defended.m_state.m_pChild)) << "the rook defends the knight";
}

} // namespace

namespace {

TEST(ReplyTermPredicates, UncapturableWhiteChecks)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"a back-rank check nothing takes", "7k/6pp/8/8/8/8/8/R5K1 w - - 0 1", 1},
        {"the rook on g8 takes the checking rook", "6rk/6pp/8/8/8/8/8/R5K1 w - - 0 1", 0},
        {"a double-step check taken en passant", "8/8/8/5k2/3p4/2N5/4P3/K7 w - - 0 1", 0},
        {"the same check defended by the knight, no pawn to take it", "8/8/8/5k2/8/2N5/4P3/K7 w - - 0 1", 1},
        {"Black to move: asked after Black's pass", "7k/6pp/8/8/8/8/8/R5K1 b - - 0 1", 1},
        {"Black in check cannot pass", "7k/6pp/8/8/8/8/8/6KR b - - 0 1", 0},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, CountUncapturableWhiteChecks(*root)) << c.what;
    }

    TTestRoot root("6rk/6pp/8/8/8/8/8/R3R1K1 w - - 0 1");
    TMove checks[] = {MakeMove(Sq("a1"), Sq("a8")), MakeMove(Sq("e1"), Sq("e8"))};
    ASSERT_EQ(0, FilterUncapturableWhiteChecks(*root, checks, 2)) << "the rook on g8 takes on a8 and on e8";
    TTestRoot open("7k/6pp/8/8/8/8/8/R3R1K1 w - - 0 1");
    TMove both[] = {MakeMove(Sq("e1"), Sq("e2")), MakeMove(Sq("e1"), Sq("e8"))};
    ASSERT_EQ(1, FilterUncapturableWhiteChecks(*open, both, 2)) << "a move that gives no check is dropped";
    EXPECT_TRUE(IsSameMove(MakeMove(Sq("e1"), Sq("e8")), both[0]));
}

TEST(ReplyTermPredicates, BestCaptureByWhiteCheck)
{
    TTestRoot rook("2b4k/8/8/8/8/8/8/K1R5 w - - 0 1");
    const TMove takeBishop[] = {MakeMove(Sq("c1"), Sq("c8"))};
    EXPECT_EQ(2, BestCaptureByWhiteCheck(*rook, takeBishop, 1, false)) << "a rook on the board: a bishop counts 2";
    TTestRoot minor("7k/8/5n2/8/8/8/1B6/K7 w - - 0 1");
    const TMove takeKnight[] = {MakeMove(Sq("b2"), Sq("f6"))};
    EXPECT_EQ(3, BestCaptureByWhiteCheck(*minor, takeKnight, 1, false)) << "no queen or rook: a knight counts 3";
    EXPECT_EQ(2, BestCaptureByWhiteCheck(*minor, takeKnight, 1, true)) << "unless a Black pawn is about to promote";
    TTestRoot pinned("7k/8/5n2/8/8/8/KB5r/8 w - - 0 1");
    EXPECT_EQ(0, BestCaptureByWhiteCheck(*pinned, takeKnight, 1, false)) << "the bishop is pinned on the rank";
}

} // namespace
