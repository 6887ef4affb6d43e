// The reduced ordering of Black's replies: its score terms per group on small positions, and its frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_reduced.h"

namespace {

// "e2e4", "b2b1q": from, to and the promotion kind.
TMove ParseMove(const char* text)
{
    const std::string t(text);
    TMove m = MakeMove(Sq(t.substr(0, 2).c_str()), Sq(t.substr(2, 2).c_str()));
    if (t.size() > 4) {
        const char kind = t[4];
        m.kind = kind == 'q' ? KIND_QUEEN : kind == 'r' ? KIND_ROOK : kind == 'b' ? KIND_BISHOP : KIND_KNIGHT;
    }
    return m;
}

// The settings a term case changes on B (Black to move).
struct TSetup {
    uint32_t m_dwMask = 0;
    int16_t m_shSetupFlags = 0;
    int m_nPlies = 40;
    uint8_t m_bySolveKind = 0;
    bool m_bSecondPass = false;
};

// B from a FEN (Black to move) with the settings applied, one reply made onto A, and the scoring state filled the
// way the frame fills it before the first term.
class TReducedReply {
public:
    TReducedReply(const char* fen, const char* move, const TSetup& setup = {})
        : m_root(fen, TPlies{setup.m_nPlies, 41})
    {
        TChessboard& b = *m_root;
        b.m_dwSpecialHeuristics = setup.m_dwMask;
        b.m_shSetupFlags = setup.m_shSetupFlags;
        b.m_bySolveKind = setup.m_bySolveKind;
        m_s.m_pPosition = &b;
        m_s.m_call.m_byWhiteOfficers = static_cast<uint8_t>(WhiteOfficers(b));
        m_s.m_call.m_byBlackOfficers = static_cast<uint8_t>(BlackOfficers(b));
        m_s.m_pass.m_bSecondPass = setup.m_bSecondPass;
        SetUpReducedPass(m_s);
        TMove m = ParseMove(move);
        TChessboard& child = *ChildSlot(b);
        child = b;
        child.m_pParent = &b;
        TMove made = m;
        m_byMade = child.MakeBlackMove(&made, false);
        m_s.m_pChild = &child;
        SetUpReducedReply(m_s, m);
    }

    TReplyScoring& operator*() { return m_s; }
    int Points() const { return m_s.m_reply.m_shPoints; }
    int Adjustment() const { return m_s.m_reply.m_shAdjustment; }

    TTestRoot m_root;
    TReplyScoring m_s;
    uint8_t m_byMade = 0;
};

enum class TGroup { ChecksAndPins, Captures, KingStepPromotionAndKing, MovingPiece, ClosingTerms };

struct TTermCase {
    const char* m_szName;
    TGroup m_group;
    const char* m_szFen;
    const char* m_szMove;
    TSetup m_setup;
    int m_nPoints;
    int m_nAdjustment;
};

void RunGroup(TGroup group, TReplyScoring& s)
{
    switch (group) {
    case TGroup::ChecksAndPins: ScoreReducedChecksAndPins(s); break;
    case TGroup::Captures: ScoreReducedCaptures(s); break;
    case TGroup::KingStepPromotionAndKing: EXPECT_EQ(0, ScoreReducedKingStepPromotionAndKing(s)); break;
    case TGroup::MovingPiece: ScoreReducedMovingPiece(s); break;
    case TGroup::ClosingTerms: ScoreReducedClosingTerms(s); break;
    }
}

void RunCases(const std::vector<TTermCase>& cases)
{
    for (const TTermCase& c : cases) {
        TReducedReply r(c.m_szFen, c.m_szMove, c.m_setup);
        ASSERT_NE(0, r.m_byMade) << c.m_szName;
        RunGroup(c.m_group, *r);
        EXPECT_EQ(c.m_nPoints, r.Points()) << c.m_szName;
        EXPECT_EQ(c.m_nAdjustment, r.Adjustment()) << c.m_szName;
    }
}

constexpr int16_t SETUP_WIDE_EDGE = 0x2;

} // namespace

TEST(ReducedReplyTerms, ChecksPinsAndSpecialHeuristics)
{
    const TSetup second{0, 0, 40, 0, true};
    const TSetup wide{0, SETUP_WIDE_EDGE};
    const TSetup sweeping{SH_SWEEPINGWHITEROOK};
    const TSetup surrounded{SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED};
    const char* rookCheck = "7k/8/8/1Q6/8/8/r7/4K3 b - - 0 1";
    RunCases({
        // A rook check along the 1st rank: adjustment -6, or points -3 with set-up flag 0x2; in the second pass
        // points -15 and nothing else.
        {"check", TGroup::ChecksAndPins, rookCheck, "a2a1", {}, 0, -6},
        {"check, flag 0x2", TGroup::ChecksAndPins, rookCheck, "a2a1", wide, -3, 0},
        {"check in the second pass", TGroup::ChecksAndPins, rookCheck, "a2a1", second, -15, 0},
        // A discovered check while taking a bishop, White keeping at most two officers: the captured ordinal
        // comes off the adjustment too.
        {"discovered check with a capture", TGroup::ChecksAndPins, "4r2k/8/8/2B5/4n3/8/8/4K3 b - - 0 1", "e4c5",
         {}, 0, -8},
        // ... but not when the piece lands beside the White king where White can take it.
        {"discovered check beside the king", TGroup::ChecksAndPins, "4r2k/8/8/8/4n3/8/3B4/4K3 b - - 0 1", "e4d2",
         {}, 0, -6},
        // A knight leaving the 1st rank from below its own pawn: adjustment -7, no more; a rook that stays below
        // another pawn gets nothing.
        {"pawn released", TGroup::ChecksAndPins, "7k/8/8/1Q6/8/8/1p6/1n2K3 b - - 0 1", "b1a3", {}, 0, -7},
        {"piece stays below a pawn", TGroup::ChecksAndPins, "7k/8/8/1Q6/8/8/pp2K3/1r6 b - - 0 1", "b1a1", {}, 0, 0},
        // SH_SWEEPINGWHITEROOK: a double step +7, a single step +5, a piece onto the Black king's free file +3.
        {"sweeping rook, double step", TGroup::ChecksAndPins, "7k/p7/8/8/8/8/8/R3K3 b - - 0 1", "a7a5", sweeping, 7,
         0},
        {"sweeping rook, single step", TGroup::ChecksAndPins, "7k/p7/8/8/8/8/8/R3K3 b - - 0 1", "a7a6", sweeping, 5,
         0},
        {"sweeping rook, off the king's lines", TGroup::ChecksAndPins, "7k/8/8/8/8/8/8/b3K1R1 b - - 0 1", "a1b2",
         sweeping, 0, 0},
        {"sweeping rook, knight to the king's file", TGroup::ChecksAndPins, "7k/8/8/8/8/6n1/8/4K1R1 b - - 0 1",
         "g3h5", sweeping, 3, 0},
        // Both SH_DONTLOSEANYFIGURES and SH_ASSERTBLACKKINGSURROUNDED: a king move that keeps its flight count
        // (the king lifted) costs adjustment -1, one that gains flights -2.
        {"surrounded king keeps its flights", TGroup::ChecksAndPins, "7k/8/8/8/8/8/8/1Q2KR2 b - - 0 1", "h8g8",
         surrounded, 0, -1},
        {"surrounded king gains flights", TGroup::ChecksAndPins, "7k/8/8/8/8/8/8/1Q2K3 b - - 0 1", "h8g8",
         surrounded, 0, -2},
        // With an empty mask a quiet move gets nothing here.
        {"quiet move", TGroup::ChecksAndPins, "7k/8/8/1Q6/8/2n5/8/4K3 b - - 0 1", "c3d5", {}, 0, 0},
        // Under the material balance flag: a bishop that pins a White knight no White piece can come to defend
        // gets points -5; one that already pinned it from a square White cannot take, and keeps the pin, nothing.
        {"pin made", TGroup::ChecksAndPins, "7k/p3b3/8/8/8/8/3N4/4K3 b - - 0 1", "e7b4", {}, -5, 0},
        {"pin kept", TGroup::ChecksAndPins, "7k/p7/8/8/1b6/8/3N4/4K3 b - - 0 1", "b4a5", {}, 0, 0},
        // SH_SEASNAKE: a check costs points -12, taking a knight points -20.
        {"sea snake, check", TGroup::ChecksAndPins, rookCheck, "a2a1", TSetup{SH_SEASNAKE}, -12, -6},
        {"sea snake, knight taken", TGroup::ChecksAndPins, "7k/8/8/Q7/8/2N5/8/b4K2 b - - 0 1", "a1c3",
         TSetup{SH_SEASNAKE}, -20, 0},
    });
}

TEST(ReducedReplyTerms, MainDiagonalPiece)
{
    // SH_DONTLEAVEMAINDIAGONAL watches the bishop on e5, on a diagonal of the Black king: leaving the king's
    // diagonals costs points -20; a capture costs the captured ordinal.
    const struct {
        const char* m_szMove;
        int m_nPoints;
    } cases[] = {{"e5d6", -20}, {"e5c3", 0}, {"e5b2", -2}};
    for (const auto& c : cases) {
        TReducedReply r("7k/8/8/4b3/8/8/1N6/4K2R b - - 0 1", c.m_szMove, TSetup{SH_DONTLEAVEMAINDIAGONAL});
        r.m_root->m_pSearchContext->m_state.MainDiagonalBlackPiece = Sq("e5");
        SetUpReducedPass(*r);
        ASSERT_EQ(Sq("e5"), (*r).m_pass.m_byTrackedDiagonalPiece);
        ScoreReducedChecksAndPins(*r);
        EXPECT_EQ(c.m_nPoints, r.Points()) << c.m_szMove;
    }
}

TEST(ReducedReplyTerms, Captures)
{
    const TSetup ffm{SH_FINDFORCEDMATE};
    const TSetup wide{0, SETUP_WIDE_EDGE};
    const TSetup race{0, 0x100};
    const TSetup surrounded{SH_ASSERTBLACKKINGSURROUNDED};
    RunCases({
        // A bishop taken with no queen and no rook on the board counts 3 and takes the heavy path (which adds
        // nothing without heavy pieces).
        {"bishop with no heavy piece", TGroup::Captures, "7k/8/8/8/2B5/8/1n6/4K3 b - - 0 1", "b2c4", {}, -3, 0},
        // A pawn taken off the 7th rank: +3 unless set-up flag 0x2; on the 7th rank, a pawn that cannot promote
        // adds nothing beyond its ordinal.
        {"pawn off the 7th rank", TGroup::Captures, "7k/8/8/B7/2P5/8/1n6/4K3 b - - 0 1", "b2c4", {}, -1, 3},
        {"pawn off the 7th rank, flag 0x2", TGroup::Captures, "7k/8/8/B7/2P5/8/1n6/4K3 b - - 0 1", "b2c4", wide, -1,
         0},
        {"blocked pawn on the 7th rank", TGroup::Captures, "2r4k/2P5/8/3n4/Q7/8/8/4K3 b - - 0 1", "d5c7", {}, -1, 0},
        // Pawn ending: a pawn taken on the leading pawn's rank costs points -1, elsewhere adjustment -1.
        {"pawn ending, leading rank", TGroup::Captures, "7k/8/8/8/2P4P/8/1n6/4K3 b - - 0 1", "b2c4", {}, -2, 3},
        {"pawn ending, behind", TGroup::Captures, "7k/8/8/7P/2P5/8/1n6/4K3 b - - 0 1", "b2c4", {}, -1, 2},
        // White's only rook taken: adjustment -2, and points -11 more when White has no pawn and at most one
        // minor piece.
        {"only rook, pawn left", TGroup::Captures, "7k/8/8/8/2R5/8/1n5P/4K3 b - - 0 1", "b2c4", {}, -3, -2},
        {"only rook, no pawn", TGroup::Captures, "7k/8/8/8/2R5/8/1n6/4K3 b - - 0 1", "b2c4", {}, -14, -2},
        // Under SH_FINDFORCEDMATE, with no White pawn able to promote: the rook -7 (the material term is passed
        // over), the queen -11.
        {"forced mate, only rook", TGroup::Captures, "7k/8/8/8/2R5/8/1n5P/4K3 b - - 0 1", "b2c4", ffm, -10, 0},
        {"forced mate, queen", TGroup::Captures, "7k/8/8/8/2Q5/8/1n5P/4K2R b - - 0 1", "b2c4", ffm, -15, 0},
        // Promotion race (set-up flag 0x100): a knight taken while a rook is on the board is charged twice.
        {"promotion race", TGroup::Captures, "7k/8/8/8/2N5/8/1n6/R3K3 b - - 0 1", "b2c4", race, -4, 0},
        {"no race", TGroup::Captures, "7k/8/8/8/2N5/8/1n6/R3K3 b - - 0 1", "b2c4", {}, -2, 0},
        // SH_ASSERTBLACKKINGSURROUNDED: a capture within two squares of the Black king costs points -5 more.
        {"surrounded, capture near", TGroup::Captures, "8/8/8/8/8/1k6/2N5/n3K2R b - - 0 1", "a1c2", surrounded, -7,
         0},
        {"surrounded, capture far", TGroup::Captures, "7k/8/8/8/8/8/2N5/n2RK3 b - - 0 1", "a1c2", surrounded, -2, 0},
    });
}

TEST(ReducedReplyTerms, KingStepPromotionAndKingMoves)
{
    const TSetup plies20{0, 0, 20};
    const TSetup plies12{0, 0, 12};
    const TSetup kindTwo{0, 0, 20, 2};
    const TSetup edge{SH_KEEPKINGONTHEEDGE};
    const TSetup wide{0, SETUP_WIDE_EDGE};
    const TSetup lonePawn{0, 0x400};
    RunCases({
        // A knight that comes from afar to its king's side: +1; one that stays beside it: nothing.
        {"step beside the king", TGroup::KingStepPromotionAndKing, "8/8/8/4k3/3n4/8/8/1Q2K3 b - - 0 1", "d4f5", {},
         0, 0},
        {"step from afar", TGroup::KingStepPromotionAndKing, "7k/8/8/5n2/8/8/8/1Q2K3 b - - 0 1", "f5g7", {}, 0, 1},
        // A queen promotion without check, 20 plies, three White officers: points -4, adjustment -4 (-20 in all).
        {"queen promotion", TGroup::KingStepPromotionAndKing, "7k/8/8/8/8/8/p7/1RR1K1R1 b - - 0 1", "a2a1q",
         plies20, -4, -4},
        // A bishop promotion counts 3 with no queen and no rook on the board, 2 with a White rook.
        {"bishop promotion, no heavy piece", TGroup::KingStepPromotionAndKing, "7k/8/8/8/8/8/p7/4KB2 b - - 0 1",
         "a2a1b", {}, -3, -2},
        {"bishop promotion beside a rook", TGroup::KingStepPromotionAndKing, "7k/8/8/8/8/8/p7/4K1R1 b - - 0 1",
         "a2a1b", {}, -2, -2},
        // A checking promotion with 12 plies gets no extra adjustment; with solve kind 2, adjustment -2 and no
        // probe.
        {"checking promotion, 12 plies", TGroup::KingStepPromotionAndKing, "7k/8/8/2Q5/8/8/1p6/K7 b - - 0 1",
         "b2b1r", plies12, -3, -2},
        {"checking promotion, solve kind 2", TGroup::KingStepPromotionAndKing, "7k/8/8/2Q5/8/8/1p6/K7 b - - 0 1",
         "b2b1r", kindTwo, -3, -4},
        // SH_KEEPKINGWITHINEXTEDGE, the king moves inward from g7: -(1 + 1 + 2), and the edge value 0 to -1.
        {"leaves the extended edge", TGroup::KingStepPromotionAndKing, "8/6k1/8/8/8/8/8/1Q2K3 b - - 0 1", "g7f6",
         TSetup{SH_KEEPKINGWITHINEXTEDGE}, 0, -5},
        // A king move from the corner along the edge: edge value 8 to 4.
        {"corner to edge", TGroup::KingStepPromotionAndKing, "7k/8/8/8/8/8/8/1Q2K3 b - - 0 1", "h8g8", {}, 0, -4},
        // SH_KEEPKINGONTHEEDGE, the king leaves the edge from g8: -(1 + 0 + 4), and the edge value 4 to 0.
        {"leaves the edge", TGroup::KingStepPromotionAndKing, "6k1/8/8/8/8/8/8/4K2Q b - - 0 1", "g8g7", edge, 0, -9},
        // Set-up flag 0x2: from an edge square (12) into the corner (20): j = 8 widened to 16.
        {"into the corner, flag 0x2", TGroup::KingStepPromotionAndKing, "6k1/8/8/8/8/8/8/1Q2K3 b - - 0 1", "g8h8",
         wide, 0, 16},
        // Set-up flag 0x400 with a lone White pawn on e4 (its stop square e5): D(g7) = 6, D(f6) = 3; the king
        // taking the pawn with two White minor pieces on the board: points -1.
        {"lone pawn", TGroup::KingStepPromotionAndKing, "8/6k1/8/8/4P3/8/8/N3K3 b - - 0 1", "g7f6", lonePawn, 0, -3},
        {"lone pawn taken", TGroup::KingStepPromotionAndKing, "8/8/8/4Pk2/8/8/B7/N3K3 b - - 0 1", "f5e5", lonePawn,
         -1, 0},
    });
    // The form of the short mate tests runs no probe: a checking promotion with 13 plies and solve kind 0 takes
    // adjustment -2 and the call goes on.
    TReducedReply promotion("7k/8/8/2Q5/8/8/1p6/K7 b - - 0 1", "b2b1r", TSetup{0, 0, 13});
    (*promotion).m_call.m_bNoPromotionProbe = true;
    EXPECT_EQ(0, ScoreReducedKingStepPromotionAndKing(*promotion));
    EXPECT_EQ(-3, promotion.Points());
    EXPECT_EQ(-4, promotion.Adjustment());
    // Every scored Black king reply is counted.
    TReducedReply king("7k/8/8/8/8/8/8/1Q2K3 b - - 0 1", "h8g8");
    ScoreReducedKingStepPromotionAndKing(*king);
    EXPECT_EQ(1, (*king).m_pass.m_byKingReplies);
}

TEST(ReducedReplyTerms, MovingPieces)
{
    const TSetup wide{0, SETUP_WIDE_EDGE};
    RunCases({
        // A pawn one step from promotion, nothing attacking its square or the promotion square, Black without a
        // queen: -2 - 6; White holding the promotion square alone: -2 only.
        {"pawn to the 2nd rank", TGroup::MovingPiece, "7k/8/8/8/1Q6/p7/8/4K3 b - - 0 1", "a3a2", {}, 0, -8},
        {"pawn, promotion square held", TGroup::MovingPiece, "7k/8/8/8/8/p7/8/1R2K3 b - - 0 1", "a3a2", {}, 0, -2},
        // A pawn whose file is blocked further down: +4 with two officers in all, nothing with three.
        {"blocked pawn, two officers", TGroup::MovingPiece, "7k/8/8/p7/8/8/B7/R3K3 b - - 0 1", "a5a4", {}, 0, 4},
        {"blocked pawn, three officers", TGroup::MovingPiece, "7k/8/8/p7/8/8/B7/R3KR2 b - - 0 1", "a5a4", {}, 0, 0},
        // A pawn too slow for the plies left gets nothing from its path.
        {"slow pawn", TGroup::MovingPiece, "7k/p7/8/8/8/8/8/1Q2K3 b - - 0 1", "a7a6", TSetup{0, 0, 8}, 0, 0},
        // A bishop from d1 to a4 with a White knight on a1: -2 + 2; onto d1: -2.
        {"bishop over the corner knight", TGroup::MovingPiece, "7k/8/8/8/8/8/8/N2bK3 b - - 0 1", "d1a4", {}, 0, 0},
        {"bishop onto the corner knight's line", TGroup::MovingPiece, "7k/8/8/8/8/8/2b5/N3K3 b - - 0 1", "c2d1", {},
         -2, 0},
        // A pawn beside its king that leaves it: points -1; its double step +2, its path -1.
        {"pawn leaves the king", TGroup::MovingPiece, "7k/6p1/8/8/8/8/8/1Q2K3 b - - 0 1", "g7g5", {}, -1, 1},
        // Set-up flag 0x10: a bishop that newly sees a White pawn whose square in front is taken: -1 - 2.
        {"bishop sees a blocked pawn", TGroup::MovingPiece, "k7/8/8/8/3p4/3P4/b7/5RK1 b - - 0 1", "a2b1",
         TSetup{0, 0x10}, -3, 0},
        // A rook onto the White king's file: -1; its mobility stays 14.
        {"rook onto the king's file", TGroup::MovingPiece, "7k/r7/8/8/8/8/8/1Q2K3 b - - 0 1", "a7e7", {}, 0, -1},
        // A quiet knight move from c3 to d5: centre distance 1 to 0.
        {"knight to the centre", TGroup::MovingPiece, "7k/8/8/1Q6/8/2n5/8/4K3 b - - 0 1", "c3d5", {}, 0, -1},
        // From g7 to h5 the centre distance grows by 1; with set-up flag 0x2 also half the change of distance to the
        // Black king (1 to 3: +1 more).
        {"knight off the centre", TGroup::MovingPiece, "7k/6n1/8/8/8/8/8/1Q2K3 b - - 0 1", "g7h5", {}, 0, 1},
        {"knight away from its king, flag 0x2", TGroup::MovingPiece, "7k/6n1/8/8/8/8/8/1Q2K3 b - - 0 1", "g7h5",
         wide, 0, 2},
        // A knight that captures a bishop, or gives check, gets no centralisation.
        {"knight captures", TGroup::MovingPiece, "7k/8/8/3B4/8/2n5/8/1Q2K3 b - - 0 1", "c3d5", {}, 0, 0},
        {"knight checks", TGroup::MovingPiece, "7k/8/8/8/1n6/8/8/1Q2K3 b - - 0 1", "b4d3", {}, 0, 0},
        // A rook with set-up flag 0x2 that keeps its king distance at 3 or more changes nothing.
        {"rook far from its king", TGroup::MovingPiece, "7k/8/8/1Q6/8/8/r7/4K3 b - - 0 1", "a2a3", wide, 0, 0},
        // A Black queen that captures gets no queen term.
        {"queen captures", TGroup::MovingPiece, "7k/8/8/8/8/8/q6B/4K3 b - - 0 1", "a2h2", {}, 0, 0},
    });
    // Under SH_KEYLINE a rook onto the problem's key line gets points -3 and no other rook term.
    TChessProblem problem;
    problem.m_nKeyLine = 3; // the d-file
    TReducedReply keyLine("7k/8/8/1Q6/8/8/r7/4K3 b - - 0 1", "a2d2", TSetup{SH_KEYLINE});
    (*keyLine).m_pPosition->m_pProblem = &problem;
    ScoreReducedMovingPiece(*keyLine);
    EXPECT_EQ(-3, keyLine.Points());
    EXPECT_EQ(0, keyLine.Adjustment());
}

TEST(ReducedReplyTerms, ClosingTerms)
{
    const TSetup leading{0, 0x8};
    const TSetup edge{SH_KEEPKINGONTHEEDGE};
    const TSetup kindTwo{0, 0, 40, 2};
    RunCases({
        // Set-up flag 0x8: a reply that makes Black attack the square in front of the leading pawn gives g = -8,
        // added when the moved piece is safe, and nothing when White can take it.
        {"stop square taken, safe", TGroup::ClosingTerms, "7k/8/8/8/3P4/8/r7/1Q2K3 b - - 0 1", "a2a5", leading, 0,
         -8},
        {"stop square taken, piece lost", TGroup::ClosingTerms, "7k/8/1Q6/8/3P4/8/r7/4K3 b - - 0 1", "a2a5",
         leading, 0, 0},
        // Taking White's only pawn when it leads: points -10.
        {"only pawn taken", TGroup::ClosingTerms, "3r3k/8/8/8/3P4/8/8/1Q2K3 b - - 0 1", "d8d4", leading, -10, 0},
        // SH_KEEPKINGONTHEEDGE, Black king on the 8th rank: a piece leaving a 7th-rank square next to it; a king
        // move never gets this term.
        {"square next to the king left", TGroup::ClosingTerms, "6k1/6n1/8/8/8/8/8/4K2Q b - - 0 1", "g7e6", edge, -1,
         0},
        {"king move", TGroup::ClosingTerms, "6k1/8/8/8/8/8/8/4K2Q b - - 0 1", "g8g7", edge, 0, 0},
        // Solve kind 2: a check with more than 7 men on the board costs adjustment -6 unless White takes the
        // checker; with 7 men, nothing.
        {"solve kind 2, check", TGroup::ClosingTerms, "7k/pp6/8/8/1n6/8/PP6/2Q1K3 b - - 0 1", "b4d3", kindTwo, 0,
         -6},
        {"solve kind 2, seven men", TGroup::ClosingTerms, "7k/p7/8/8/1n6/8/PP6/2Q1K3 b - - 0 1", "b4d3", kindTwo, 0,
         0},
    });

    // A promotion threat of B that the reply stops, 18 plies, bit 0x2 clear, three White officers with a queen.
    TReducedReply stop("7k/8/8/8/8/2n5/8/3QKRR1 b - - 0 1", "c3d5", TSetup{0, 0, 18});
    (*stop).m_pass.m_bWhitePromotion = true;
    ScoreReducedClosingTerms(*stop);
    EXPECT_EQ(-5, stop.Points());
    EXPECT_EQ(0, stop.Adjustment());
}

namespace {

// Replies as text; the result of one form over a fresh copy of B (Black to move, plies as given).
struct TFrameRun {
    int m_nResult = 0;
    std::vector<TMove> m_replies;
};

template <TReducedForm Form>
TFrameRun RunFrame(const char* fen, std::vector<const char*> moves, const TSetup& setup = {})
{
    TTestRoot root(fen, TPlies{setup.m_nPlies, 41});
    root->m_dwSpecialHeuristics = setup.m_dwMask;
    root->m_shSetupFlags = setup.m_shSetupFlags;
    root->m_bySolveKind = setup.m_bySolveKind;
    root->m_pSearchContext->m_state.m_byLogEnable = 0; // the logging form writes no file here
    TFrameRun run;
    for (const char* m : moves)
        run.m_replies.push_back(ParseMove(m));
    const uint32_t mask = root->m_dwSpecialHeuristics, params = root->m_dwHeurParams;
    run.m_nResult = OrderBlackRepliesReducedT<Form>(*root, static_cast<int>(run.m_replies.size()),
                                                    run.m_replies.data());
    // Every exit leaves the position's mask and parameter word as it found them.
    EXPECT_EQ(mask, root->m_dwSpecialHeuristics);
    EXPECT_EQ(params, root->m_dwHeurParams);
    return run;
}

bool SameScores(const TFrameRun& a, const TFrameRun& b)
{
    if (a.m_nResult != b.m_nResult || a.m_replies.size() != b.m_replies.size())
        return false;
    for (size_t i = 0; i < a.m_replies.size(); ++i)
        if (!IsSameMove(a.m_replies[i], b.m_replies[i]) || a.m_replies[i].extra != b.m_replies[i].extra)
            return false;
    return true;
}

// Bishop replies only: the Black king is walled in on h8 and its bishop's square g8 is covered by a White knight.
constexpr const char* ONE_PIECE = "6bk/4N1pp/6PP/8/8/8/K7/8 b - - 0 1";
const std::vector<const char*> BISHOP_REPLIES = {"g8f7", "g8e6", "g8d5", "g8c4", "g8b3"};

} // namespace

TEST(ReducedReplyFrame, ResultCodes)
{
    // No replies: 0.
    EXPECT_EQ(0, RunFrame<TReducedForm::Evaluator>("7k/8/8/8/8/8/8/1Q2K3 b - - 0 1", {}).m_nResult);
    // Every reply refused by the move maker: 0, all scored 127.
    const TFrameRun refused =
        RunFrame<TReducedForm::Evaluator>("7k/8/6Q1/8/8/8/8/4K3 b - - 0 1", {"h8g8", "h8g7", "h8h7"});
    EXPECT_EQ(0, refused.m_nResult);
    for (const TMove& m : refused.m_replies)
        EXPECT_EQ(127, m.extra);
    // A reply after which White can no longer mate: 1, that reply first, whatever was scored before it.
    const TFrameRun decisive =
        RunFrame<TReducedForm::Evaluator>("7k/8/8/8/8/8/8/r5RK b - - 0 1", {"h8g8", "h8h7", "a1g1"});
    EXPECT_EQ(1, decisive.m_nResult);
    EXPECT_TRUE(IsSameMove(ParseMove("a1g1"), decisive.m_replies[0]));
    // The evaluator finds the Black king out of reach: -2, in both evaluator forms; solve kind 2 asks no evaluator.
    const char* far = "8/8/8/4k3/8/8/8/K6R b - - 0 1";
    EXPECT_EQ(-2, RunFrame<TReducedForm::Evaluator>(far, {"e5e4", "e5d4"}, TSetup{0, 0, 4}).m_nResult);
    EXPECT_EQ(-2, RunFrame<TReducedForm::EvaluatorLogged>(far, {"e5e4", "e5d4"}, TSetup{0, 0, 4}).m_nResult);
    EXPECT_EQ(2, RunFrame<TReducedForm::Evaluator>(far, {"e5e4", "e5d4"}, TSetup{0, 0, 4, 2}).m_nResult);
    // The form of the short mate tests has no evaluator.
    EXPECT_EQ(2, RunFrame<TReducedForm::ShortMateTests>(far, {"e5e4", "e5d4"}, TSetup{0, 0, 4}).m_nResult);
}

TEST(ReducedReplyFrame, SortsAndDrops)
{
    // A refused reply among legal ones sorts last and is dropped; the kept ones come in ascending score order.
    const TFrameRun run = RunFrame<TReducedForm::ShortMateTests>(
        "7k/8/8/8/8/2n5/8/4K1Q1 b - - 0 1", {"h8g8", "c3d5", "h8h7", "c3e2", "c3b1"});
    ASSERT_EQ(4, run.m_nResult);
    EXPECT_EQ(127, run.m_replies[4].extra);
    EXPECT_TRUE(IsSameMove(ParseMove("h8g8"), run.m_replies[4]));
    for (int i = 1; i < run.m_nResult; ++i)
        EXPECT_LE(run.m_replies[i - 1].extra, run.m_replies[i].extra);
}

TEST(ReducedReplyFrame, SecondPassOverOnePiece)
{
    // All replies leave g8, which White covers: the list is scored a second time, where each check costs points
    // -15 (4 x -15 = -60) in place of the first pass's adjustment.
    const TFrameRun run = RunFrame<TReducedForm::ShortMateTests>(ONE_PIECE, BISHOP_REPLIES);
    ASSERT_EQ(5, run.m_nResult);
    for (const TMove& m : run.m_replies)
        EXPECT_LE(m.extra, -60);
    // Without the knight g8 is a safe square beside the king: one pass only.
    const TFrameRun safe = RunFrame<TReducedForm::ShortMateTests>("6bk/6pp/6PP/8/8/8/K7/8 b - - 0 1", BISHOP_REPLIES);
    ASSERT_EQ(5, safe.m_nResult);
    for (const TMove& m : safe.m_replies)
        EXPECT_GT(m.extra, -60);
}

TEST(ReducedReplyFrame, FormsAgree)
{
    // With an empty mask and nothing for the evaluator to cut, the form of the short mate tests orders exactly as
    // the evaluator form.
    const TFrameRun evaluator =
        RunFrame<TReducedForm::Evaluator>("7k/pp6/8/8/1n6/8/PP6/2Q1K3 b - - 0 1", {"h8g8", "b4d3", "b4c2", "a7a5"});
    const TFrameRun shortMate =
        RunFrame<TReducedForm::ShortMateTests>("7k/pp6/8/8/1n6/8/PP6/2Q1K3 b - - 0 1", {"h8g8", "b4d3", "b4c2", "a7a5"});
    EXPECT_TRUE(SameScores(evaluator, shortMate));

    // The logging form orders as the silent one.
    const char* positions[] = {ONE_PIECE, "7k/8/8/8/8/2n5/8/4K1Q1 b - - 0 1", "7k/pp6/8/8/1n6/8/PP6/2Q1K3 b - - 0 1"};
    const std::vector<std::vector<const char*>> replies = {
        BISHOP_REPLIES, {"h8g8", "c3d5", "h8h7", "c3e2"}, {"h8g8", "b4d3", "b4c2", "a7a5", "b7b6"}};
    for (size_t i = 0; i < 3; ++i) {
        const TFrameRun silent = RunFrame<TReducedForm::Evaluator>(positions[i], replies[i]);
        const TFrameRun logged = RunFrame<TReducedForm::EvaluatorLogged>(positions[i], replies[i]);
        EXPECT_TRUE(SameScores(silent, logged)) << positions[i];
    }
}

TEST(ReducedReplyFrame, ShortMateTestsUnderFindForcedMate)
{
    // Under SH_FINDFORCEDMATE the call orders with that heuristic alone: SH_KEEPKINGONTHEEDGE in the mask the
    // call found changes no score (its king-move term would), and both words are the entry ones afterwards.
    const char* fen = "6k1/8/8/8/8/8/8/4K2Q b - - 0 1";
    const std::vector<const char*> moves = {"g8g7", "g8f8", "g8h7"};
    const TFrameRun alone = RunFrame<TReducedForm::ShortMateTests>(fen, moves, TSetup{SH_FINDFORCEDMATE});
    const TFrameRun both =
        RunFrame<TReducedForm::ShortMateTests>(fen, moves, TSetup{SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE});
    EXPECT_TRUE(SameScores(alone, both));
    const TFrameRun edge = RunFrame<TReducedForm::ShortMateTests>(fen, moves, TSetup{SH_KEEPKINGONTHEEDGE});
    EXPECT_FALSE(SameScores(alone, edge));
    // The entry words come back after a decisive reply too (RunFrame checks them).
    EXPECT_EQ(1, RunFrame<TReducedForm::ShortMateTests>("7k/8/8/8/8/8/8/r5RK b - - 0 1", {"h8h7", "a1g1"},
                                                        TSetup{SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE})
                     .m_nResult);
}
