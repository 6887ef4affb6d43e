// The candidate trial: verdicts and record counters on small positions, the differences between its members, and
// the position tests it asks (repetitions, tempo markers, capture safety, safe promotion).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fake_precalculated_data.h"
#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "heuristics/candidate_trial.h"
#include "heuristics/candidate_trial_lists.h"
#include "tablebase/lichess_answer.h"
#include "search/search_support.h"

namespace {

TMove M(const char* from, const char* to, uint8_t kind = 0) { return MakeMove(Sq(from), Sq(to), kind); }

// A line of positions played from a root in its search context's stack; Back() is the last one.
class TLine {
public:
    explicit TLine(const std::string& fen, TPlies plies = {}) : m_root(fen, plies) { m_line.push_back(&*m_root); }
    // Plays the moves in turn (White and Black alternate with the side to move); every move must be allowed.
    TLine& Play(std::initializer_list<TMove> moves)
    {
        for (TMove move : moves) {
            const bool whiteMoves = m_line.back()->IsWhiteToMove();
            TChessboard& child = CopyToChildSlot(*m_line.back());
            TMove m = move;
            const uint8_t result = whiteMoves ? child.MakeWhiteMove(&m) : child.MakeBlackMove(&m, false);
            EXPECT_NE(0, result) << "move refused: " << int(move.from) << "-" << int(move.to);
            m_line.push_back(&child);
        }
        return *this;
    }
    TChessboard& Back() { return *m_line.back(); }
    TChessboard& At(size_t i) { return *m_line[i]; }
    TChessboard& Root() { return *m_root; }

private:
    TTestRoot m_root;
    std::vector<TChessboard*> m_line;
};

uint16_t Try(TChessboard& p, TCandidateTrial& trial, bool quick = false)
{
    return TryCandidateMove(p, trial, quick, false, 0, false);
}

// ---- Verdicts --------------------------------------------------------------------------------------------------

TEST(CandidateTrial, MateStalemateAndIllegalCandidates)
{
    // Qb7 mates; Qc7 stalemates; Qa1-h8 is no move of the queen; a pass while in check cannot be played.
    TTestRoot root("k7/8/1K6/8/8/8/8/Q7 w - - 0 1", {13, 13});
    TCandidateTrial mate(M("a1", "a7"));
    EXPECT_EQ(0, Try(*root, mate));
    EXPECT_TRUE(mate.m_bCheck);
    EXPECT_TRUE(mate.m_bMate);
    EXPECT_EQ(0, mate.m_cReplies);
    EXPECT_NE(nullptr, mate.m_pPosition);

    TTestRoot stale("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", {13, 13});
    TCandidateTrial stalemate(M("c1", "c7"));
    EXPECT_EQ(0, Try(*stale, stalemate));
    EXPECT_FALSE(stalemate.m_bCheck);
    EXPECT_FALSE(stalemate.m_bMate);

    TCandidateTrial illegal(M("b6", "b7")); // next to the Black king
    EXPECT_EQ(TRIAL_ILLEGAL, Try(*root, illegal));

    TTestRoot inCheck("k7/8/1K6/8/8/8/7Q/1q6 w - - 0 1", {13, 13});
    TCandidateTrial pass(MakeMove(Sq("b6"), Sq("b6")));
    EXPECT_EQ(TRIAL_ILLEGAL, Try(*inCheck, pass));
}

TEST(CandidateTrial, LastMoveOfTheSolution)
{
    // With one ply left nothing follows a reply: the mate counts 0, any other move its legal replies.
    TTestRoot root("k7/8/1K6/8/8/8/8/Q7 w - - 0 1", {1, 1});
    TCandidateTrial mate(M("a1", "a7"));
    EXPECT_EQ(0, Try(*root, mate));
    EXPECT_TRUE(mate.m_bMate);
    TCandidateTrial quiet(M("a1", "c1"));
    EXPECT_EQ(1, Try(*root, quiet)); // Kb8
    EXPECT_EQ(1, quiet.m_cReplies);
}

TEST(CandidateTrial, CountsSurvivorsByKind)
{
    // After Rd1-d2 nothing mates in two: every Black reply survives, two pawn moves and five king moves, three of
    // them onto the edge (f8, h8, h7). From the corner no king move counts as one onto the edge.
    TTestRoot root("6k1/p7/8/8/8/8/8/K2R4 w - - 0 1", {13, 15});
    TCandidateTrial trial(M("d1", "d2"));
    const uint16_t verdict = Try(*root, trial);
    EXPECT_EQ(verdict, trial.m_cReplies);
    EXPECT_EQ(7, verdict);
    EXPECT_EQ(2, trial.m_cPawnReplies);
    EXPECT_EQ(5, trial.m_cKingReplies);
    EXPECT_EQ(3, trial.m_cKingToEdgeReplies);
    TTestRoot corner("7k/p7/8/8/8/8/8/K2R4 w - - 0 1", {13, 15});
    TCandidateTrial fromCorner(M("d1", "d2"));
    EXPECT_EQ(5, Try(*corner, fromCorner));
    EXPECT_EQ(0, fromCorner.m_cKingToEdgeReplies);
    EXPECT_FALSE(trial.m_bCheck);
    EXPECT_LT(trial.m_shMinKingZoneScore, 0x7FFF);
    EXPECT_EQ(0x7FFF, trial.m_shMinKingZoneScoreAfterCapture);
}

TEST(CandidateTrial, MatedRepliesAreNotCounted)
{
    // After Qa1-g7+?? the king takes; after Ra1-a8+ the king walks. Ra7 leaves the king two squares, both mated in
    // one? Use the classic: Kf6 with Rg1 ... Black king h8, White king f7 after the candidate, rook mates on h1.
    TTestRoot root("7k/8/6K1/8/8/8/8/6R1 w - - 0 1", {13, 15});
    TCandidateTrial trial(M("g6", "f7"));
    // Black's only reply Kh7 is met by Rh1 mate.
    EXPECT_EQ(0, Try(*root, trial));
    EXPECT_EQ(1, trial.m_cReplies);
    EXPECT_FALSE(trial.m_bMate);
}

TEST(CandidateTrial, RefutingReplyEndsTheTrial)
{
    // The queen steps next to the king unguarded: the king takes the last White piece and White can no longer
    // mate. The replies before the capture are counted into the verdict.
    TTestRoot root("7k/8/8/8/8/8/8/K5Q1 w - - 0 1", {13, 15});
    TCandidateTrial trial(M("g1", "g7"));
    const uint16_t verdict = Try(*root, trial);
    EXPECT_TRUE(IsRefutedVerdict(verdict)) << verdict;
    EXPECT_TRUE(trial.m_bRefuted);
    EXPECT_FALSE(trial.m_bPromotionThreatHolds);
    EXPECT_LE(verdict - TRIAL_REFUTED, trial.m_cReplies - 1);
}

TEST(CandidateTrial, RepetitionOfTheCandidateAndOfAReply)
{
    // Ka1-b1, Kh8-g8, Kb1-a1, Kg8-h8 back to the start: the candidate Ka1-b1 now recreates the position four plies
    // earlier. It counts only with the repetition test on (solve kind 2 here).
    TLine line("7k/p7/8/8/8/8/8/K2R4 w - - 0 1", {41, 41});
    line.Play({M("a1", "b1"), M("h8", "g8"), M("b1", "a1"), M("g8", "h8")});
    TChessboard& p = line.Back();
    TCandidateTrial off(M("a1", "b1"));
    EXPECT_NE(TRIAL_REPETITION, Try(p, off));
    EXPECT_FALSE(off.m_bRepetition);
    p.m_bySolveKind = 2;
    TCandidateTrial on(M("a1", "b1"));
    EXPECT_EQ(TRIAL_REPETITION, Try(p, on));
    EXPECT_TRUE(on.m_bRepetition);
    EXPECT_EQ(0, on.m_cReplies);

    // Two plies into the same line, the reply Kg8-h8 after Kb1-a1 repeats the start: the trial ends as a cut.
    TChessboard& q = line.At(2);
    TCandidateTrial cut(M("b1", "a1"));
    const uint16_t verdict = Try(q, cut);
    EXPECT_TRUE(IsCutVerdict(verdict)) << verdict;
    EXPECT_TRUE(cut.m_bCut);
    EXPECT_TRUE(cut.m_bCheckReply);
    EXPECT_TRUE(cut.m_bOfficerCheckReply);
    EXPECT_EQ(1, cut.m_shCuts);
    EXPECT_EQ(verdict - TRIAL_CUT, cut.m_cReplies - 1); // every reply before the repeating one survived
}

TEST(CandidateTrial, PrecalculatedDataSettleOrRefuteReplies)
{
    // The only Black piece is the king on h8; its reply squares choose the stored answer. A reply whose data say
    // "no mate" refutes; an unreadable entry is probed as usual; a stored mate settles the reply without counting.
    struct {
        const char* what;
        uint16_t stored;
        bool refuted;
    } cases[] = {
        {"no mate stored", 0, true},
        {"mate longer than the trial's plies", 99, true},
        {"unreadable entry", 0xFFFF, false},
        {"mate within the plies", 5, false},
    };
    for (const auto& c : cases) {
        TFakePrecalculatedData data;
        TTestRoot root("7k/8/8/8/8/8/8/K2R4 w - - 0 1", {13, 15});
        root->m_shSetupFlags = static_cast<int16_t>(root->m_shSetupFlags | 0x800);
        TCandidateTrial trial(M("d1", "d2"));
        data.Set(Sq("g8"), c.stored);
        const uint16_t verdict = Try(*root, trial);
        EXPECT_EQ(c.refuted, IsRefutedVerdict(verdict)) << c.what << " " << verdict;
        EXPECT_EQ(data.Taken(), data.GivenBack()) << c.what;
        if (c.stored == 5) {
            EXPECT_EQ(2, verdict) << c.what; // Kg7 and Kh7 survive, Kg8 is settled
        }
    }
}

TEST(CandidateTrial, ManySurvivorsNeverReadAsCut)
{
    // Two Black queens and two rooks have far more than 48 replies, none of them mated: the count stays below the
    // cut range.
    TTestRoot root("k7/8/8/2bqqb2/3rr3/8/8/7K w - - 0 1", {13, 15});
    TCandidateTrial trial(M("h1", "g1"));
    const uint16_t verdict = TryCandidateMove(*root, trial, true, false, 0, false);
    EXPECT_GE(trial.m_cReplies, 48);
    EXPECT_EQ(TRIAL_MAX_SURVIVORS, verdict);
    EXPECT_FALSE(trial.m_bCut);
    EXPECT_FALSE(trial.m_bRefuted);
}

// ---- Members ---------------------------------------------------------------------------------------------------

TEST(CandidateTrial, RescoringCountsEveryQualifyingOfficerReply)
{
    // Black's rook and two bishops have many safe squares after the quiet Kh1-g1: the main member counts one, the
    // rescoring members every one.
    TTestRoot root("k7/8/8/8/2r5/4b3/8/1R5K w - - 0 1", {13, 15});
    TCandidateTrial main(M("h1", "g2"));
    TCandidateTrial again(M("h1", "g2"));
    TCandidateTrial recording(M("h1", "g2"));
    const uint16_t v1 = TryCandidateMove(*root, main, false, false, 0, false);
    const uint16_t v2 = RescoreCandidateMove(*root, again, false, false, 0, false);
    const uint16_t v3 = RescoreCandidateMoveShortSearch(*root, recording, false, false, 0, false);
    EXPECT_EQ(1, main.m_cScore);
    EXPECT_GT(again.m_cScore, 3);
    EXPECT_EQ(again.m_cScore, recording.m_cScore);
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(v1, v3);
}

TEST(CandidateTrial, SolveStepMemberProbesRichPositionsDeeper)
{
    // Not the root, 21 plies left, 11 officers: the solve-step member chooses 5 plies (7 after a Black capture)
    // where the main member chooses 3. The candidate mates, so no probe runs.
    TTestRoot root("k1r1r3/1b1b4/8/KQ6/8/8/RR6/BNBN4 w - - 0 1", {21, 25});
    TSearchState& state = root->m_pSearchContext->m_state;
    TCandidateTrial solveStep(M("b5", "b7"));
    TryCandidateMoveAtSolveStep(*root, solveStep, false, false, 0, false);
    EXPECT_EQ(5, state.m_nTrialProbeDepth);
    TCandidateTrial main(M("b5", "b7"));
    TryCandidateMove(*root, main, false, false, 0, false);
    EXPECT_EQ(3, state.m_nTrialProbeDepth);
    TCandidateTrial quick(M("b5", "b7"));
    TryCandidateMoveAtSolveStep(*root, quick, true, false, 0, false);
    EXPECT_EQ(1, state.m_nTrialProbeDepth);
}

TEST(CandidateTrial, QuickRetryGivesTheFullTrial)
{
    // Rd1-d2 leaves five replies and the 1-ply probe mates none: quick mode keeps its own count. With the king
    // held to h7 by the rook and one pawn move the quick trial meets two survivors and returns the full trial's
    // verdict and record.
    struct {
        const char* fen;
        TMove move;
        bool retried;
    } cases[] = {
        {"7k/p7/8/8/8/8/8/K2R4 w - - 0 1", M("d1", "d2"), false},
        {"7k/8/p7/8/8/8/8/K5R1 w - - 0 1", M("a1", "b1"), true},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {13, 15});
        TCandidateTrial full(c.move), quick(c.move), rescored(c.move);
        const uint16_t vFull = TryCandidateMove(*root, full, false, false, 0, false);
        const uint16_t vQuick = TryCandidateMove(*root, quick, true, false, 0, false);
        const uint8_t depth = root->m_pSearchContext->m_state.m_nTrialProbeDepth;
        const uint16_t vRescored = RescoreCandidateMove(*root, rescored, true, false, 0, false);
        EXPECT_EQ(c.retried, depth == 3) << c.fen;
        if (c.retried) {
            EXPECT_EQ(vFull, vQuick) << c.fen;
            EXPECT_EQ(vFull, vRescored) << c.fen;
            EXPECT_LE(rescored.m_cScore, 1) << c.fen;
        }
    }
}

// ---- Position tests --------------------------------------------------------------------------------------------

TEST(TrialPositionTests, RepetitionNeedsReversibleMovesAndTheSameCastlingState)
{
    // The king leaves e8 and comes back: the same board, but the h8 rook can no longer castle.
    TLine king("4k2r/8/8/8/8/8/8/K7 w - - 0 1");
    king.Play({M("a1", "b1"), M("e8", "f8"), M("b1", "a1"), M("f8", "e8")});
    EXPECT_EQ(1, GetBlackCastlingState(king.Root()));
    EXPECT_EQ(0, GetBlackCastlingState(king.Back()));
    EXPECT_FALSE(IsSamePosition(king.Root(), king.Back()));
    EXPECT_FALSE(FindSameSideRepetition(king.Back()));

    TLine plain("7k/8/8/8/8/8/P7/K7 w - - 0 1");
    plain.Play({M("a1", "b1"), M("h8", "g8"), M("b1", "a1"), M("g8", "h8")});
    EXPECT_TRUE(FindSameSideRepetition(plain.Back()));
    // A pawn move inside the four plies hides the older equal board.
    TLine pawn("7k/8/8/8/8/8/P7/K7 w - - 0 1");
    pawn.Play({M("a1", "b1"), M("h8", "g8"), M("b1", "a1"), M("g8", "h8"), M("a2", "a3"), M("h8", "g8"),
               M("a1", "b1"), M("g8", "h8")});
    EXPECT_FALSE(FindSameSideRepetition(pawn.Back()));
    EXPECT_FALSE(FindSameSideRepetition(pawn.At(3)));
}

TEST(TrialPositionTests, TempoMarker)
{
    // The White king triangulates: five plies later the start board stands with Black to move.
    TLine tri("7k/8/8/8/8/8/8/K7 w - - 0 1", {41, 41});
    tri.Play({M("a1", "b1"), M("h8", "g8"), M("b1", "b2"), M("g8", "h8"), M("b2", "a1")});
    EXPECT_EQ(41, GetTempoMarker(tri.Back(), true));
    EXPECT_EQ(1, GetTempoMarker(tri.Back(), false));
    // Nine reversible plies and no match: 1 with and without the full flag.
    TLine walk("7k/8/8/8/8/8/8/K7 w - - 0 1", {41, 41});
    walk.Play({M("a1", "b1"), M("h8", "g8"), M("b1", "c1"), M("g8", "f8"), M("c1", "d1"), M("f8", "e8"),
               M("d1", "d2"), M("e8", "d8"), M("d2", "d3")});
    EXPECT_EQ(1, GetTempoMarker(walk.Back(), true));
    EXPECT_EQ(1, GetTempoMarker(walk.Back(), false));
    // A pawn move as the last move: 0.
    TLine pawn("7k/8/8/8/8/8/P7/K7 w - - 0 1", {41, 41});
    pawn.Play({M("a2", "a3")});
    EXPECT_EQ(0, GetTempoMarker(pawn.Back(), true));
}

TEST(TrialPositionTests, SafeFromBlackCapture)
{
    struct {
        const char* what;
        const char* fen;
        const char* square;
        bool safe;
    } cases[] = {
        {"knight attacked only by a pinned rook", "8/8/8/R3r2k/8/4N3/8/K7 b - - 0 1", "e3", true},
        {"the same knight, the rook free", "8/8/8/4r2k/8/4N3/8/K7 b - - 0 1", "e3", false},
        {"next to the king, undefended, Black in check from another piece", "4k3/3N4/8/8/8/8/8/K3R3 b - - 0 1",
         "d7", false},
        {"further away, Black in check from another piece", "4k3/8/8/2N5/8/8/8/K3R3 b - - 0 1", "c5", true},
        {"next to the king and defended", "4k3/3N4/8/8/8/8/3R4/K7 b - - 0 1", "d7", true},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.safe, IsSafeFromBlackCapture(*root, Sq(c.square))) << c.what;
    }
}

TEST(TrialPositionTests, SafePromotionRespectsPins)
{
    struct {
        const char* what;
        const char* fen;
        const char* pawn;
        bool push;
        bool safe;
    } cases[] = {
        {"free push", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", true, true},
        {"push without the push flag", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", false, false},
        {"pinned on a diagonal: no push", "3K4/4P3/8/8/7b/8/8/k7 w - - 0 1", "e7", true, false},
        {"capture of a piece on the 8th rank", "k2r1n2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", false, true},
        {"push square guarded by a knight", "k7/4P3/3n4/8/8/8/8/4K3 w - - 0 1", "e7", true, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.safe, CanWhitePawnPromoteSafely(*root, Sq(c.pawn), c.push)) << c.what;
    }
}

TEST(TrialPositionTests, PinnedPawnMovesAlongThePinOnly)
{
    // The pawn on e2 is pinned along the e-file: the push stays on the line, the capture on d3 leaves it.
    TTestRoot root("4r2k/8/8/8/8/3n4/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(IsWhitePawnMoveBlockedByPin(*root, Sq("e2"), Sq("e3")));
    EXPECT_TRUE(IsWhitePawnMoveBlockedByPin(*root, Sq("e2"), Sq("d3")));
    TTestRoot free("7k/8/8/8/8/3n4/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(IsWhitePawnMoveBlockedByPin(*free, Sq("e2"), Sq("d3")));
}

TEST(TrialPositionTests, RegisterReadyNeedsAKeyByBoard)
{
    // An en-passant capture is open after the double step; a king on e1 that moved away and back with its rook
    // at home no longer matches the board's castling suggestion.
    TLine ep("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", {40, 41});
    ep.Play({M("d7", "d5")});
    EXPECT_FALSE(IsRegisterReady(ep.Back()));
    TLine quiet("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", {40, 41});
    quiet.Play({M("d7", "d6")});
    EXPECT_TRUE(IsRegisterReady(quiet.Back()));
    TLine castle("7k/8/8/8/8/8/8/4K2R w - - 0 1", {41, 41});
    EXPECT_TRUE(IsRegisterReady(castle.Back()));
    castle.Play({M("e1", "f1"), M("h8", "g8"), M("f1", "e1"), M("g8", "f8")});
    EXPECT_FALSE(IsRegisterReady(castle.Back()));
}

} // namespace

// ---- Candidate lists and the tablebase's map -------------------------------------------------------------------
namespace lists {

TMove Scored(const char* from, const char* to, int score)
{
    TMove move = M(from, to);
    move.extra = static_cast<int8_t>(score);
    return move;
}
std::vector<TMove> ScoredList(std::initializer_list<int> scores)
{
    std::vector<TMove> moves;
    int i = 0;
    for (int score : scores) {
        moves.push_back(MakeMove(static_cast<uint8_t>(i), static_cast<uint8_t>(i + 8)));
        moves.back().extra = static_cast<int8_t>(score);
        ++i;
    }
    return moves;
}

TEST(CandidateLists, ScoreRuns)
{
    const std::vector<TMove> a = ScoredList({5, 5, 3, 3, 3});
    EXPECT_EQ(3, GetLongestScoreRun(a.data(), 5));
    EXPECT_EQ(2, GetLeadingScoreRun(a.data(), 5));
    EXPECT_EQ(1, GetLongestScoreRun(a.data(), 1));
    const std::vector<TMove> b = ScoredList({4, 4, 4, 7});
    EXPECT_EQ(3, GetLeadingScoreRun(b.data(), 4));
    EXPECT_EQ(1, GetLeadingScoreRun(b.data(), 1));
    EXPECT_EQ(1, GetLongestScoreRun(b.data(), 0));
}

TEST(CandidateLists, AnswerCountsAndRemovals)
{
    TMove marked = M("e2", "e4");
    marked.kind = static_cast<uint8_t>(marked.kind | MOVE_MARK_NODE_FILTER); // the flag bits do not count
    const TScoreMap map{{-3, {M("a1", "a2")}}, {2, {M("b1", "b2"), M("e2", "e4")}}, {5, {M("e2", "e4")}}};
    EXPECT_EQ(2, GetAnswerCountFromMap(marked, map));
    EXPECT_EQ(-3, GetAnswerCountFromMap(M("a1", "a2"), map));
    try {
        GetAnswerCountFromMap(M("h1", "h2"), map);
        ADD_FAILURE() << "no exception";
    } catch (const ChessException& e) {
        EXPECT_EQ("Error in GetAnswerCountFromMap!", e.Message());
    }
    std::vector<TMove> list{M("a1", "a2"), M("b1", "b2"), M("c1", "c2"), M("d1", "d2")};
    EXPECT_EQ(2, RemoveListedMoves(4, list.data(), {M("b1", "b2"), M("c1", "c2"), M("h1", "h2")}));
    EXPECT_TRUE(IsSameMove(M("d1", "d2"), list[1]));
    EXPECT_EQ(2, RemoveListedMoves(2, list.data(), {}));
}

TEST(CandidateLists, LegalCheckAndLineMobility)
{
    TTestRoot root("7k/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(IsLegalCheckingMove(*root, M("a1", "a8")));
    EXPECT_FALSE(IsLegalCheckingMove(*root, M("a1", "a7")));
    EXPECT_FALSE(IsLegalCheckingMove(*root, M("e1", "f2"))); // no check
    // The rook on a1, hemmed in by its knight and pawn (a2, a3: 2 squares), goes to a3 (a2, b3 to h3: 8 squares): d
    // = 6, two points off a score of 6; a score of 3 stops at 2, one below 2 is left alone.
    TTestRoot boxed("7k/8/8/8/P7/8/8/RN2K3 w - - 0 1");
    int score = 6;
    AdjustScoreByLineMobility(*boxed, M("a1", "a3"), score);
    EXPECT_EQ(4, score);
    score = 3;
    AdjustScoreByLineMobility(*boxed, M("a1", "a3"), score);
    EXPECT_EQ(2, score);
    score = 1;
    AdjustScoreByLineMobility(*boxed, M("a1", "a3"), score);
    EXPECT_EQ(1, score);
}

TLiChessMove Entry(const char* from, const char* to, uint8_t wdl, int16_t dtm, uint8_t dtz)
{
    TLiChessMove move;
    move.m_byFrom = Sq(from);
    move.m_byTo = Sq(to);
    move.m_byWdl = wdl;
    move.m_shDtm = dtm;
    move.m_byDtz = dtz;
    return move;
}

TEST(CandidateLists, TablebaseMapKeysAndFilter)
{
    TChessboard white = PositionFromFen("7k/8/8/8/8/8/8/K6R w - - 0 1", {5, 5});
    TLiChessAnswer answer;
    answer.m_moves = {Entry("h1", "h7", LICHESS_LOSS, -4, 9),         // White wins: key 5
                      Entry("h1", "h6", LICHESS_LOSS, -6, 7),         // key 7: too long for 5 plies
                      Entry("h1", "h5", LICHESS_LOSS, LICHESS_NO_DTM, 3), // a win without distance
                      Entry("h1", "h4", LICHESS_DRAW, 0, 0),          // a draw
                      Entry("h1", "h3", LICHESS_NO_RESULT, LICHESS_NO_DTM, 1)};
    answer.m_shCount = static_cast<int16_t>(answer.m_moves.size());
    TLiChessMoveMap map;
    ASSERT_TRUE(BuildLiChessMoveMap(&answer, map, white));
    EXPECT_EQ(1u, map.count(5));
    EXPECT_EQ(1u, map.count(7));
    EXPECT_EQ(1u, map.count(LICHESS_KEY_WIN));
    EXPECT_EQ(1u, map.count(0));
    EXPECT_EQ(1u, map.count(LICHESS_KEY_NONE));
    EXPECT_TRUE(HasLiChessDistanceKey(map));

    std::vector<TMove> list{M("h1", "h3"), M("h1", "h4"), M("h1", "h5"), M("h1", "h6"), M("h1", "h7"), M("a1", "a2")};
    std::vector<TMove> kept = list;
    ASSERT_EQ(3, FilterCandidatesByLiChessMap(white, kept.data(), 6, map));
    EXPECT_TRUE(IsSameMove(M("h1", "h3"), kept[0]));
    EXPECT_EQ(1, CandidateScore(kept[0]));
    EXPECT_TRUE(IsSameMove(M("h1", "h5"), kept[1]));
    EXPECT_TRUE(IsSameMove(M("h1", "h7"), kept[2]));
    EXPECT_EQ(9, CandidateScore(kept[2]));
    std::vector<TMove> plain = list;
    ASSERT_EQ(3, KeepCandidatesInLiChessMap(white, plain.data(), 6, map));
    EXPECT_EQ(0, CandidateScore(plain[2]));

    // The node filter's cut: mates within the plies and the undistanced win stay, the mates first.
    std::vector<TMove> node = list;
    const auto [count, mates] = FilterMovesByTablebaseMap(white, node.data(), 6, map);
    EXPECT_EQ(2, count);
    EXPECT_EQ(1, mates);
    EXPECT_TRUE(IsSameMove(M("h1", "h7"), node[0]));
    EXPECT_TRUE(IsSameMove(M("h1", "h5"), node[1]));

    // Only draws: the drawn moves go. Only losses: nothing kept, the list stands.
    TLiChessMoveMap draws{{0, {{M("h1", "h4"), 0}}}};
    std::vector<TMove> d = list;
    EXPECT_EQ(std::make_pair(5, 0), FilterMovesByTablebaseMap(white, d.data(), 6, draws));
    TLiChessMoveMap losses{{-7, {{M("h1", "h4"), 0}}}, {LICHESS_KEY_LOSS, {{M("h1", "h5"), 0}}}};
    std::vector<TMove> l = list;
    EXPECT_EQ(6, FilterCandidatesByLiChessMap(white, l.data(), 6, losses));
    EXPECT_EQ(std::make_pair(6, 0), FilterMovesByTablebaseMap(white, l.data(), 6, losses));
    EXPECT_FALSE(HasLiChessDistanceKey(draws));

    answer.m_shCount = -1;
    EXPECT_FALSE(BuildLiChessMoveMap(&answer, map, white));
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(BuildLiChessMoveMap(nullptr, map, white));
}

TEST(CandidateLists, MergeOverwritesOrAppends)
{
    TChessboard position = PositionFromFen("7k/8/8/8/8/8/8/K6R w - - 0 1");
    TMove dest[8] = {Scored("h1", "h2", 4), Scored("h1", "h3", 5)};
    const TMove source[] = {Scored("h1", "h3", 9), Scored("a1", "b1", 1), Scored("a1", "b1", 2)};
    // The appended a1-b1 is not searched again: it is appended twice.
    EXPECT_EQ(4, MergeCandidateMoves(position, dest, 2, source, 3, nullptr));
    EXPECT_EQ(9, CandidateScore(dest[1]));
    const TScoreMap counts{{6, {M("h1", "h3")}}, {8, {M("a1", "b1")}}};
    TMove again[8] = {Scored("h1", "h3", 5)};
    EXPECT_EQ(2, MergeCandidateMoves(position, again, 1, source, 2, &counts));
    EXPECT_EQ(6, CandidateScore(again[0]));
    EXPECT_EQ(8, CandidateScore(again[1]));
}

} // namespace lists
