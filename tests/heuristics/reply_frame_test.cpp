// The frame of the Black-reply ordering: its result codes, the clamp, the cut replies, repetitions and the entry
// and exit duties.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_ordering.h"
#include "search/safe_moves.h"
#include "search/search_support.h"

namespace {

TMove MoveOf(const char* text)
{
    const std::string t(text);
    return MakeMove(Sq(t.substr(0, 2).c_str()), Sq(t.substr(2, 2).c_str()));
}

// Plays the moves from the position on its context's stack; returns the last position reached.
TChessboard& Play(TChessboard& from, const std::vector<const char*>& moves)
{
    TChessboard* p = &from;
    for (const char* text : moves) {
        TChessboard& child = CopyToChildSlot(*p);
        TMove move = MoveOf(text);
        const uint8_t made = p->IsWhiteToMove() ? child.MakeWhiteMove(&move) : child.MakeBlackMove(&move, false);
        EXPECT_EQ(1, made) << text;
        p = &child;
    }
    return *p;
}

std::vector<TMove> Moves(const std::vector<const char*>& texts)
{
    std::vector<TMove> moves;
    for (const char* text : texts)
        moves.push_back(MoveOf(text));
    return moves;
}

using TOrdering = int (*)(TChessboard&, int, TMove*);
constexpr TOrdering FULL = &OrderBlackRepliesT<TReplyOrderingForm::Full>;
constexpr TOrdering WITHOUT_EVALUATOR = &OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluator>;

TEST(ReplyOrderingFrame, ResultCodes)
{
    // Black can mate by Ra1; Kxb2 of the second position leaves White bare.
    constexpr const char* BACK_RANK = "r6k/8/8/8/8/8/6PP/7K b - - 0 1";
    constexpr const char* BARE = "8/8/8/8/8/8/kR6/7K b - - 0 1";
    const struct {
        const char* what;
        const char* fen;
        int plies;
        TOrdering order;
        std::vector<const char*> replies;
        int result;
        const char* first; // entry 0 afterwards, or null
    } cases[] = {
        {"no replies", BARE, 40, FULL, {}, 0, nullptr},
        {"every reply refused", BARE, 40, FULL, {"a2b1", "a2b3"}, 0, nullptr},
        {"a reply after which White cannot mate replaces entry 0", BARE, 40, WITHOUT_EVALUATOR,
         {"a2a3", "a2a1", "a2b2"}, 1, "a2b2"},
        {"a mating reply refutes White's move", BACK_RANK, 40, WITHOUT_EVALUATOR, {"h8g8", "a8a1"}, -2, nullptr},
        {"the check block waits for a longer horizon", BACK_RANK, 12, WITHOUT_EVALUATOR, {"h8g8", "a8a1"}, 2,
         nullptr},
        {"on a short horizon the cut test sees White mated", BACK_RANK, 12, FULL, {"h8g8", "a8a1"}, -2, nullptr},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {c.plies, 41});
        std::vector<TMove> replies = Moves(c.replies);
        const int result = c.order(*root, static_cast<int>(replies.size()), replies.data());
        EXPECT_EQ(c.result, result) << c.what;
        if (c.first != nullptr) {
            EXPECT_TRUE(IsSameMove(MoveOf(c.first), replies[0])) << c.what;
        }
        if (c.result == 0) {
            for (const TMove& reply : replies)
                EXPECT_EQ(REPLY_CUT_SCORE, reply.extra) << c.what;
        }
        EXPECT_EQ(0, root->m_pSearchContext->m_state.m_byReplyOrderingActive) << c.what;
    }
}

TEST(ReplyOrderingFrame, RefusedRepliesAreDroppedAtTheEnd)
{
    // Only Ka3 escapes the rook's file and rank.
    TTestRoot root("8/8/8/8/8/8/k7/1R5K b - - 0 1", {40, 41});
    std::vector<TMove> replies = Moves({"a2b2", "a2b3", "a2a3", "a2a1"});
    EXPECT_EQ(1, WITHOUT_EVALUATOR(*root, 4, replies.data()));
    EXPECT_TRUE(IsSameMove(MoveOf("a2a3"), replies[0]));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(REPLY_CUT_SCORE, replies[i].extra);
}

TEST(ReplyOrderingFrame, ScoreClamp)
{
    const struct {
        int16_t points, adjustment;
        int8_t score;
    } cases[] = {
        {10, -5, 35}, {31, 3, 126}, {32, 0, 126}, {8000, 0, 126}, {-32, 0, -128}, {-8000, 0, -128}, {0, -129, -128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.score, ClampReplyScore(c.points, c.adjustment)) << c.points << " " << c.adjustment;
}

// Ra1 and Kh8 with White's Ke1: the rook and the king walk and come back.
constexpr const char* WALK = "7k/8/8/8/8/8/8/R3K3 w - - 0 1";

TEST(ReplyOrderingFrame, Repetition)
{
    const struct {
        const char* what;
        std::vector<const char*> line; // from the root to the position handed to the ordering
        uint8_t solveKind;
        int result;
        int8_t repeatingScore; // the repeating reply's score (entry 0 after the sort), when the call sorts
    } cases[] = {
        {"four plies back, strict handling: -3 at once", {"a1a2", "h8g8", "a2a1"}, 0, -3, 0},
        {"four plies back, lenient handling: -3 after the loop", {"a1a2", "h8g8", "a2a1"}, 2, -3, 0},
        {"six plies back, lenient handling: the reply scores -128", {"a1a2", "h8g8", "a2b2", "g8h7", "b2a1"}, 2, 0,
         -128},
    };
    for (const auto& c : cases) {
        TTestRoot root(WALK, {41, 41});
        TChessboard& node = Play(*root, c.line);
        node.m_bySolveKind = c.solveKind;
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_wPlyMoveIndex[node.m_wPliesLeft] = 0;
        // The repeating reply first, a harmless one after it.
        const char* back = c.line.size() == 3 ? "g8h8" : "h7h8";
        const char* other = c.line.size() == 3 ? "g8f8" : "h7g7";
        std::vector<TMove> replies = Moves({back, other});
        const int result = FULL(node, 2, replies.data());
        if (c.result < 0) {
            EXPECT_EQ(c.result, result) << c.what;
            EXPECT_EQ(41, state.m_wPlyMoveIndex[node.m_wPliesLeft]) << c.what;
        } else {
            EXPECT_EQ(2, result) << c.what;
            EXPECT_TRUE(IsSameMove(MoveOf(back), replies[0])) << c.what;
            EXPECT_EQ(c.repeatingScore, replies[0].extra) << c.what;
            EXPECT_EQ(0, state.m_wPlyMoveIndex[node.m_wPliesLeft]) << c.what;
        }
    }
}

TEST(ReplyOrderingFrame, RepeatedAncestorNeedsReversibleMoves)
{
    const struct {
        const char* what;
        const char* fen;
        std::vector<const char*> line;
        bool repeats; // the line ends on the root's board, found as the root
    } cases[] = {
        {"four plies back", WALK, {"a1a2", "h8g8", "a2a1", "g8h8"}, true},
        {"six plies back", WALK, {"a1a2", "h8g8", "a2b2", "g8h7", "b2a1", "h7h8"}, true},
        {"two plies of reversible moves are too few", WALK, {"a1a2", "h8g8"}, false},
        {"a rook that left a8 and came back costs Black's castling", "r3k3/8/8/8/8/8/8/R3K3 w q - 0 1",
         {"a1a2", "a8a7", "a2a1", "a7a8"}, false},
        {"a pawn move closes the stretch", "7k/8/8/8/8/8/P7/R3K3 w - - 0 1",
         {"a1b1", "h8g8", "a2a3", "g8h8", "b1a1", "h8g8"}, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {41, 41});
        const TChessboard* found = FindRepeatedAncestor(Play(*root, c.line));
        EXPECT_EQ(c.repeats, found == &*root) << c.what;
        if (!c.repeats) {
            EXPECT_EQ(nullptr, found) << c.what;
        }
    }
}

TEST(ReplyOrderingFrame, EntryAndExitDuties)
{
    const struct {
        const char* what;
        const char* fen;
        std::vector<const char*> replies;
        int result;
    } cases[] = {
        {"a normal end", "7R/8/8/8/8/8/k7/7K b - - 0 1", {"a2a3", "a2b2"}, 2},
        {"a decisive reply", "8/8/8/8/8/8/kR6/7K b - - 0 1", {"a2a3", "a2b2"}, 1},
        {"a refutation", "r6k/8/8/8/8/8/6PP/7K b - - 0 1", {"a8a1"}, -2},
    };
    for (const auto& c : cases) {
        for (const uint8_t active : {0, 1}) {
            TTestRoot root(c.fen, {40, 41});
            TSearchState& state = root->m_pSearchContext->m_state;
            TChessboard outer = *root;
            state.m_byReplyOrderingActive = active;
            state.m_pOutermostOrderedPosition = &outer;
            root->m_dwSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
            root->m_dwHeurParams = 0x1234;
            std::vector<TMove> replies = Moves(c.replies);
            EXPECT_EQ(c.result, WITHOUT_EVALUATOR(*root, static_cast<int>(replies.size()), replies.data()))
                << c.what;
            EXPECT_EQ(active, state.m_byReplyOrderingActive) << c.what;
            EXPECT_EQ(active ? &outer : &*root, state.m_pOutermostOrderedPosition) << c.what;
            EXPECT_EQ(static_cast<uint32_t>(SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE), root->m_dwSpecialHeuristics)
                << c.what;
            EXPECT_EQ(0x1234u, root->m_dwHeurParams) << c.what;
        }
    }
}

TEST(ReplyOrderingFrame, WhiteKingTests)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t flights;
    } cases[] = {
        {"open board", "7k/8/8/8/3K4/8/8/8 w - - 0 1", 8},
        {"an undefended Black knight beside the king counts, its targets do not", "7k/8/8/8/3Kn3/8/8/8 w - - 0 1",
         6},
        {"a rook covers a rank", "7k/8/8/8/3K4/r7/8/8 w - - 0 1", 5},
    };
    for (const auto& c : cases) {
        TChessboard position = PositionFromFen(c.fen);
        EXPECT_EQ(c.flights, CountWhiteKingFlightSquares(position)) << c.what;
    }
    // After Ra1+ White's Kh1 is mated; a free king steps out.
    TChessboard mated = PositionFromFen("7k/8/8/8/8/8/6PP/r6K w - - 0 1");
    EXPECT_FALSE(HasWhiteLegalEvasion(mated));
    TChessboard free = PositionFromFen("7k/8/8/8/8/8/7P/r6K w - - 0 1");
    EXPECT_TRUE(HasWhiteLegalEvasion(free));
}

TEST(ReplyOrderingFrame, WhiteMoveAllowingNoCheck)
{
    // The White king on h1 behind its pawns: every move but a luft lets Ra1 mate; h3 makes room.
    TTestRoot open("r6k/8/8/8/8/8/6PP/6K1 w - - 0 1", {41, 41});
    EXPECT_TRUE(HasWhiteMoveAllowingNoCheck(*open));
}

} // namespace

namespace {

TEST(ReplyOrderingSetUp, Switches)
{
    const struct {
        int plies;
        uint8_t nesting; // the quicker-refutation nesting counter
        bool light, shortHorizon;
    } cases[] = {
        {6, 0, true, true}, {8, 0, false, true}, {12, 0, false, true}, {14, 0, false, false}, {14, 1, true, true},
        {40, 2, true, true},
    };
    for (const auto& c : cases) {
        TTestRoot root("7k/8/8/8/8/8/8/R3K3 b - - 0 1", {c.plies, 41});
        root->m_pSearchContext->m_state.m_byQuickerRefutationNesting = c.nesting;
        TReplyScoring s;
        s.m_pPosition = &*root;
        SetUpReplyCallValues(s);
        SetUpReplyPassValues(s);
        EXPECT_EQ(c.light, s.m_call.m_bLightScoring) << c.plies << " " << int(c.nesting);
        EXPECT_EQ(c.shortHorizon, s.m_call.m_bShortHorizon) << c.plies << " " << int(c.nesting);
        // The flight count (the king lifted) is left at 0 under light scoring.
        EXPECT_EQ(c.light ? 0 : 3, s.m_pass.m_byBlackKingFlights) << c.plies << " " << int(c.nesting);
        EXPECT_EQ(1, s.m_call.m_byWhiteOfficers);
        EXPECT_EQ(0, s.m_call.m_byBlackOfficers);
    }
}

TEST(ReplyOrderingSetUp, PromotingPawnAndLoneOfficer)
{
    const struct {
        const char* what;
        const char* fen;
        int plies;
        uint8_t promoting; // square or 255
        uint8_t danger;    // of Black's lone officer
    } cases[] = {
        {"a pawn on a2 pushes unopposed", "K7/8/8/8/8/8/p7/7k b - - 0 1", 20, Sq("a2"), 0},
        {"light scoring looks for no pawn", "K7/8/8/8/8/8/p7/7k b - - 0 1", 6, 255, 0},
        {"a pawn whose only way is a capture onto a covered square", "K7/8/8/8/8/7k/1p6/NR6 b - - 0 1", 20, 255, 0},
        {"an officer beside its king attacked once", "3k4/3n4/8/8/8/8/8/K2R4 b - - 0 1", 20, 255, 1},
        {"the same attacked twice through an x-ray", "3k4/3n4/8/8/8/8/3R4/K2R4 b - - 0 1", 20, 255, 2},
        {"an undefended officer beside the White king, away from its own", "7k/8/8/8/8/8/1n6/K7 b - - 0 1", 20, 255,
         2},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {c.plies, 41});
        TReplyScoring s;
        s.m_pPosition = &*root;
        uint8_t before[64];
        std::memcpy(before, root->m_board, 64);
        SetUpReplyCallValues(s);
        EXPECT_EQ(c.promoting, s.m_call.m_byPromotingBlackPawn) << c.what;
        EXPECT_EQ(c.promoting != 255, s.m_call.m_bPromotingBlackPawn) << c.what;
        EXPECT_EQ(c.danger, s.m_call.m_byLoneOfficerDanger) << c.what;
        EXPECT_EQ(0, std::memcmp(before, root->m_board, 64)) << c.what;
    }
}

TEST(ReplyOrderingTests, WhitePawnPromotion)
{
    const struct {
        const char* what;
        const char* fen;
        const char* pawn;
        bool safe, checking; // CanWhitePawnPromoteSafely, and the checking scan over every pawn
    } cases[] = {
        {"a free push off the king's lines", "8/P6k/8/8/8/8/8/2K5 w - - 0 1", "a7", true, false},
        {"a free push that checks along the 8th rank", "7k/P7/8/8/8/8/8/2K5 w - - 0 1", "a7", true, true},
        {"the push covered, the capture free", "2r5/1P6/8/4b2k/8/8/8/7K w - - 0 1", "b7", true, false},
        {"a covered capture supported by the d7 pawn", "2r4k/1P1P4/b7/8/8/8/8/K7 w - - 0 1", "b7", true, true},
        {"the same with a second Black attacker", "2r4k/1P1P4/b7/8/8/8/2q5/K7 w - - 0 1", "b7", false, false},
        {"a covered capture without support", "2r4k/1P6/b7/8/8/8/8/K7 w - - 0 1", "b7", false, false},
        {"taking the checker while promoting, checking along the 8th rank", "1b5k/P7/8/8/8/8/7K/8 w - - 0 1", "a7",
         true, true},
        {"the checker is defended", "1br4k/P7/8/8/8/8/7K/8 w - - 0 1", "a7", false, false},
    };
    for (const auto& c : cases) {
        TChessboard x = PositionFromFen(c.fen);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &x, sizeof before);
        EXPECT_EQ(c.safe, CanWhitePawnPromoteSafely(x, Sq(c.pawn))) << c.what;
        EXPECT_EQ(c.checking, WhiteCheckingPromotionScan(x)) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &x, sizeof before)) << c.what;
    }
}

TEST(ReplyOrderingTests, CapturableSquares)
{
    // After e2-e4 the d4 pawn takes en passant; the king takes only what White does not cover.
    TTestRoot root("7k/8/8/8/3p4/8/4P3/K7 w - - 0 1", {41, 41});
    TChessboard& after = Play(*root, {"e2e4"});
    EXPECT_TRUE(IsCapturableByBlack(after, Sq("e4")));
    TChessboard guarded = PositionFromFen("8/8/8/8/8/4k3/3P4/K2R4 b - - 0 1");
    EXPECT_FALSE(IsCapturableByBlack(guarded, Sq("d2")));
    TChessboard loose = PositionFromFen("8/8/8/8/8/4k3/3P4/K7 b - - 0 1");
    EXPECT_TRUE(IsCapturableByBlack(loose, Sq("d2")));
    // In check from elsewhere only the White king may take, its square emptied for the test.
    TChessboard check = PositionFromFen("7k/8/8/8/8/8/1rr5/K1r5 w - - 0 1");
    EXPECT_FALSE(IsCapturableByWhite(check, Sq("b2")));
    TChessboard free = PositionFromFen("7k/8/8/8/8/8/1r6/K7 w - - 0 1");
    EXPECT_TRUE(IsCapturableByWhite(free, Sq("b2")));
}

} // namespace

namespace {

TEST(ReplyOrderingRecording, RefutationsAreNotedAndTheCallGoesOn)
{
    // Ra1 mates White. The recording form notes it (in a pass without heuristics) and keeps both replies; the
    // full form ends the call.
    const struct {
        const char* what;
        TOrdering order;
        uint8_t solveKind;
        uint32_t mask;
        int result;
        bool recorded;
    } cases[] = {
        {"recording, final pass", &OrderBlackRepliesT<TReplyOrderingForm::Recording>, 2, 0, 2, true},
        {"recording, a pass with a heuristic", &OrderBlackRepliesT<TReplyOrderingForm::Recording>, 1,
         SH_KEEPKINGONTHEEDGE, 2, false},
        {"recording, no heuristic in an early pass", &OrderBlackRepliesT<TReplyOrderingForm::Recording>, 1, 0, 2,
         true},
        {"full", FULL, 2, 0, -2, false},
    };
    for (const auto& c : cases) {
        TChessProblem problem;
        TTestRoot root("r6k/8/8/8/8/8/6PP/7K b - - 0 1", {40, 41});
        root->m_pProblem = &problem;
        root->m_bySolveKind = c.solveKind;
        root->m_dwSpecialHeuristics = c.mask;
        std::vector<TMove> replies = Moves({"h8g8", "a8a1"});
        EXPECT_EQ(c.result, c.order(*root, 2, replies.data())) << c.what;
        const std::vector<TMove>& noted = *problem.GetKeyMoves();
        EXPECT_EQ(c.recorded ? 1u : 0u, noted.size()) << c.what;
        if (c.recorded && !noted.empty()) {
            EXPECT_TRUE(IsSameMove(MoveOf("a8a1"), noted[0])) << c.what;
        }
    }
}

} // namespace

namespace {

TEST(ReplyOrderingFrame, ReplyForbiddenByAHeuristicMakesTheMateConditional)
{
    const struct {
        const char* what;
        uint32_t mask;
        std::vector<const char*> replies;
        int result;
        bool conditional;
    } cases[] = {
        {"an illegal reply is no heuristic's doing", SH_USEBLOCKBLACKPAWNSLEVEL, {"h8g8", "h8h7"}, 1, false},
        {"pawn moves blocked at this ply", SH_USEBLOCKBLACKPAWNSLEVEL, {"a7a6", "h8h7"}, 1, true},
    };
    for (const auto& c : cases) {
        TChessProblem problem;
        TTestRoot root("7k/p7/8/8/8/8/8/K5R1 b - - 0 1", {40, 41});
        root->m_pProblem = &problem;
        root->m_dwSpecialHeuristics = c.mask;
        root->m_pSearchContext->m_state.m_shBlockBlackPawnsPly = 40;
        std::vector<TMove> replies = Moves(c.replies);
        EXPECT_EQ(c.result, WITHOUT_EVALUATOR(*root, 2, replies.data())) << c.what;
        EXPECT_EQ(c.conditional, problem.m_bRepliesDroppedByHeuristics.load() != 0) << c.what;
    }
}

} // namespace

namespace {

TEST(ReplyOrderingTests, SurroundedKingAssertion)
{
    const struct {
        const char* what;
        const char* fen;
        std::vector<const char*> line; // White's move and Black's reply
        uint32_t mask;
        bool violated;
    } cases[] = {
        {"a free king in the open, no quick mate", "8/8/8/3k4/8/8/8/K6R w - - 0 1", {"h1h2", "d5e5"},
         SH_ASSERTBLACKKINGSURROUNDED, true},
        {"the heuristic is off", "8/8/8/3k4/8/8/8/K6R w - - 0 1", {"h1h2", "d5e5"}, 0, false},
        {"three flights after the reply", "8/8/8/8/8/1k6/8/K6R w - - 0 1", {"h1h2", "b3a3"},
         SH_ASSERTBLACKKINGSURROUNDED, false},
        {"a queen leaves the king four flights", "8/8/8/3k4/8/8/8/K3Q3 w - - 0 1", {"e1e2", "d5d6"},
         SH_ASSERTBLACKKINGSURROUNDED, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {41, 41});
        TChessboard& child = Play(*root, c.line);
        child.m_dwSpecialHeuristics = c.mask;
        child.m_pParent->m_dwSpecialHeuristics = c.mask;
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_nDoubtfulReason = 0;
        EXPECT_EQ(c.violated, IsAssertBlackKingSurroundedViolatedT<true>(child)) << c.what;
        EXPECT_EQ(c.violated ? static_cast<int32_t>(SH_ASSERTBLACKKINGSURROUNDED) : 0, state.m_nDoubtfulReason)
            << c.what;
        EXPECT_EQ(0, state.m_byCutTestNesting) << c.what;
    }
}

TEST(ReplyOrderingTests, KingStepsToCentre)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t steps;
    } cases[] = {
        {"on the centre", "8/8/8/3k4/8/8/8/K7 w - - 0 1", 0},
        {"from the corner", "k7/8/8/8/8/8/8/K7 w - - 0 1", 2},
        {"rooks close the 7th rank and the b-file: unreachable, capped", "k7/7R/8/8/8/8/8/KR6 w - - 0 1", 6},
    };
    for (const auto& c : cases) {
        TChessboard position = PositionFromFen(c.fen);
        EXPECT_EQ(c.steps, BlackKingStepsToCentre(position)) << c.what;
    }
    // An empty centre square answers 0 at depth 0 even when White attacks it; deeper, an attacked square is 64.
    TChessboard position = PositionFromFen("k7/8/8/8/3R4/8/8/K7 w - - 0 1");
    uint8_t attacked[64], memo[64];
    std::memset(attacked, 255, sizeof attacked);
    std::memset(memo, 255, sizeof memo);
    EXPECT_EQ(0, CountKingStepsToCentre(position, Sq("d5"), attacked, memo, 0, false));
    std::memset(memo, 255, sizeof memo);
    EXPECT_EQ(64, CountKingStepsToCentre(position, Sq("d5"), attacked, memo, 1, false));
}

} // namespace

namespace {

TEST(ReplyOrderingTests, FigureEscapeRoute)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t figure; // the watched figure's square (255: a free entry)
        const char* to;
        uint8_t answer;
    } cases[] = {
        {"a boxed-in knight's step", "n6k/2p5/1p6/8/8/8/8/K7 w - - 0 1", Sq("a8"), "b6", 1},
        {"a knight with two free targets is mobile", "n6k/8/8/8/8/8/8/K7 w - - 0 1", Sq("a8"), "b6", 0},
        {"a free entry is passed over", "n6k/2p5/1p6/8/8/8/8/K7 w - - 0 1", 255, "b6", 0},
        {"a square in front of a watched pawn", "7k/8/8/3p4/8/8/8/K7 w - - 0 1", Sq("d5"), "d4", 1},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {41, 41});
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_byTrackedPieceCount = 1;
        state.m_byTrackedPieceRootSquares[0] = c.figure == 255 ? Sq("a8") : c.figure;
        std::memset(root->m_byMovedBlackPieces, 255, sizeof root->m_byMovedBlackPieces);
        root->m_byMovedBlackPieces[0] = c.figure;
        EXPECT_EQ(c.answer, IsOnFigureEscapeRouteNoFollow(*root, 0, Sq(c.to))) << c.what;
        state.m_byTrackedPieceCount = 0;
        EXPECT_EQ(0, IsOnFigureEscapeRouteNoFollow(*root, 0, Sq(c.to))) << c.what;
    }
}

TEST(ReplyOrderingTests, DefendedUncoveredLinePiece)
{
    // Black's knight leaves d5 and uncovers what stands on d8 against the White queen on d2.
    const struct {
        const char* what;
        const char* fen;
        uint8_t found;
    } cases[] = {
        {"a rook defended by the bishop", "3r3k/4b3/8/3n4/8/8/3Q4/K7 w - - 0 1", Sq("d8")},
        {"an undefended rook away from its king", "3r3k/8/8/3n4/8/8/3Q4/K7 w - - 0 1", 255},
        {"a bishop does not move along the file", "3b3k/4b3/8/3n4/8/8/3Q4/K7 w - - 0 1", 255},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {41, 41});
        TChessboard& after = Play(*root, {"a1b1", "d5f6"});
        uint8_t before[64];
        std::memcpy(before, after.m_board, 64);
        EXPECT_EQ(c.found, FindDefendedUncoveredLinePiece(after, FileOf(Sq("d2")), RankOf(Sq("d2")))) << c.what;
        EXPECT_EQ(0, std::memcmp(before, after.m_board, 64)) << c.what;
    }
}

} // namespace

namespace {

TEST(ReplyOrderingSetUp, AttackedBlackOfficers)
{
    const struct {
        const char* what;
        const char* fen;
        int plies;
        std::vector<std::pair<const char*, uint8_t>> listed; // square and flag
    } cases[] = {
        {"a rook attacked by a bishop, undefended", "7k/8/8/3r4/8/1B6/8/K7 b - - 0 1", 40, {{"d5", 1}}},
        {"a knight attacked by a rook is won but not cheaply", "7k/8/8/3n4/8/8/8/K2R4 b - - 0 1", 40, {{"d5", 0}}},
        {"a defended rook only a pawn can win", "7k/8/4p3/3r4/2P5/8/8/K2R4 b - - 0 1", 40, {{"d5", 1}}},
        {"a defended rook out of a pawn's reach", "7k/8/4p3/3r4/8/8/8/K2R4 b - - 0 1", 40, {}},
        {"not looked at with 33 plies left", "7k/8/8/3r4/8/1B6/8/K7 b - - 0 1", 33, {}},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {c.plies, 41});
        TReplyScoring s;
        s.m_pPosition = &*root;
        SetUpReplyCallValues(s);
        ASSERT_EQ(c.listed.size(), s.m_call.m_byAttackedOfficerCount) << c.what;
        for (size_t i = 0; i < c.listed.size(); ++i) {
            EXPECT_EQ(Sq(c.listed[i].first), s.m_call.m_byAttackedOfficerSquares[i]) << c.what;
            EXPECT_EQ(c.listed[i].second, s.m_call.m_byAttackedOfficerFlags[i]) << c.what;
        }
    }
}

} // namespace

namespace {

TEST(ReplyOrderingFrame, LoggingFormsMatchTheirSilentTwins)
{
    const std::pair<TOrdering, TOrdering> twins[] = {
        {FULL, &OrderBlackRepliesT<TReplyOrderingForm::Logging>},
        {WITHOUT_EVALUATOR, &OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluatorLogging>},
        {&OrderBlackRepliesT<TReplyOrderingForm::Recording>, &OrderBlackRepliesT<TReplyOrderingForm::RecordingLogging>},
    };
    const struct {
        const char* fen;
        int plies;
        std::vector<const char*> replies;
    } cases[] = {
        {"r6k/8/8/8/8/8/6PP/7K b - - 0 1", 40, {"h8g8", "a8a1", "a8a7"}},
        {"r6k/8/8/8/8/8/6PP/7K b - - 0 1", 12, {"h8g8", "a8a1"}},
        {"8/8/8/8/8/8/kR6/7K b - - 0 1", 40, {"a2a3", "a2b1", "a2b2"}},
        {"8/8/8/8/8/8/k7/1R5K b - - 0 1", 40, {"a2b2", "a2b3", "a2a3", "a2a1"}},
    };
    for (const auto& [silent, logging] : twins) {
        for (const auto& c : cases) {
            std::vector<TMove> lists[2];
            int results[2];
            for (int form = 0; form < 2; ++form) {
                TTestRoot root(c.fen, {c.plies, 41});
                root->m_pSearchContext->m_state.m_byLogEnable = 0;
                lists[form] = Moves(c.replies);
                results[form] = (form == 0 ? silent : logging)(*root, static_cast<int>(lists[form].size()),
                                                               lists[form].data());
            }
            EXPECT_EQ(results[0], results[1]) << c.fen;
            for (size_t i = 0; results[0] > 0 && i < lists[0].size(); ++i)
                EXPECT_EQ(MoveToWord(lists[0][i]), MoveToWord(lists[1][i])) << c.fen;
        }
    }
}

} // namespace
