// The problem analysis' further tests: White's mobile pieces and the guard of a square by a listed figure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_position.h"
#include "heuristics/chess_oracles.h"
#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/fen.h"
#include "core/rules/special_heuristics.h"
#include "search/quicker_mate.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

// White's pieces with a legal move; with Black to move, on the board as it stands with White to move instead.
int OracleMobileWhitePieces(const TChessboard& position)
{
    TChessboard p = position;
    if (!p.IsWhiteToMove()) {
        --p.m_wPliesLeft;
        p.m_pParent = nullptr;
        p.RecountPosition(false);
    }
    bool mobile[64] = {};
    for (const TMove& m : LegalMoves(p))
        mobile[m.from] = true;
    int count = 0;
    for (bool m : mobile)
        count += m ? 1 : 0;
    return count;
}

// Lists the squares as the search context's figures of SH_DONTLETFIGUREUNBLOCK.
void ListFigures(TChessboard& p, std::initializer_list<const char*> squares)
{
    TSearchState& state = p.m_pSearchContext->m_state;
    state.m_byTrackedPieceCount = 0;
    for (const char* s : squares)
        state.m_byTrackedPieceSquaresAux[state.m_byTrackedPieceCount++] = Sq(s);
}

} // namespace

TEST(AnalysisTests2, MobileWhitePiecesAgreeWithTheMoveMaker)
{
    for (const TChessboard& position : RandomPositions(400, 1927)) {
        if (!position.IsWhiteToMove() ? position.m_chBlackKingChecker >= 0 : position.m_chWhiteKingChecker >= 0)
            continue;
        TTestRoot root(position);
        const TChessboard before = *root;
        const int expected = OracleMobileWhitePieces(position);
        EXPECT_EQ(expected, CountMobileWhitePiecesPlain(*root)) << Placement(position);
        EXPECT_EQ(expected, CountMobileWhitePieces(*root)) << Placement(position);
        EXPECT_UNCHANGED(*root, before);
    }
}

TEST(AnalysisTests2, MobileWhitePiecesInCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plain;
        int withKingStep;
    };
    const TCase cases[] = {
        // Only the king moves now; after its step the rook is free again.
        {"the king steps out of check", "4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1", 1, 2},
        // Only exd3 is legal; the king itself cannot step, which answers 0.
        {"the king is boxed in", "4k3/8/8/8/8/3n4/3PPP2/3QKB2 w - - 0 1", 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.plain, CountMobileWhitePiecesPlain(*root));
        EXPECT_EQ(c.withKingStep, CountMobileWhitePieces(*root));
        EXPECT_UNCHANGED(*root, before);
    }
    // With Black to move and in check there is no pass: nothing is counted.
    TTestRoot blackInCheck("4k3/8/8/8/8/8/8/R3K2R b - - 0 1", BLACK_TO_MOVE);
    blackInCheck->m_board[Sq("e8")] = EMPTY;
    blackInCheck->m_board[Sq("a8")] = BK;
    blackInCheck->RecountPosition(false);
    ASSERT_GE(blackInCheck->m_chBlackKingChecker, 0);
    EXPECT_EQ(0, CountMobileWhitePieces(*blackInCheck));
}

TEST(AnalysisTests2, ListedFiguresHoldWhitePieces)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* figure;
        bool guards;
    };
    // The Black pawn on e5 stands in front of the White rook on e4.
    const TCase cases[] = {
        {"a bishop beside it diagonally", "4k3/8/3b4/4p3/4R3/8/8/K7 w - - 0 1", "d6", true},
        {"a queen beside it straight", "4k3/8/8/3qp3/4R3/8/8/K7 w - - 0 1", "d5", true},
        {"a knight a jump away", "4k3/8/2n5/4p3/4R3/8/8/K7 w - - 0 1", "c6", true},
        {"a rook beside it diagonally", "4k3/8/3r4/4p3/4R3/8/8/K7 w - - 0 1", "d6", false},
        {"a bishop two squares away", "4k3/2b5/8/4p3/4R3/8/8/K7 w - - 0 1", "c7", false},
        {"the pawn itself", "4k3/8/8/4p3/4R3/8/8/K7 w - - 0 1", "e5", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen);
        EXPECT_EQ(2, CountMobileWhitePieces(*root));
        ListFigures(*root, {c.figure});
        EXPECT_EQ(c.guards, IsSquareGuardedByListedFigure(*root, Sq("e5")));
        EXPECT_EQ(c.guards ? 1 : 2, CountMobileWhitePieces(*root));
    }
    // An entry beyond the context's count is not read.
    TTestRoot root("4k3/8/3b4/4p3/4R3/8/8/K7 w - - 0 1");
    ListFigures(*root, {"a8", "d6"});
    root->m_pSearchContext->m_state.m_byTrackedPieceCount = 1;
    EXPECT_FALSE(IsSquareGuardedByListedFigure(*root, Sq("e5")));
}

TEST(AnalysisTests2, OnlyMoveOntoAFrozenProtectedFigure)
{
    // The bishop's only move takes the knight, pinned to its king and protected by the rook.
    TTestRoot root("1r5k/8/8/8/8/8/1n6/B3K3 w - - 0 1");
    EXPECT_EQ(2, CountMobileWhitePieces(*root));
    root->m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    std::memset(root->m_byMovedBlackPieces, 0xFF, sizeof root->m_byMovedBlackPieces);
    root->m_byMovedBlackPieces[3] = Sq("b2");
    EXPECT_EQ(1, CountMobileWhitePieces(*root));
    // Unprotected, the knight may be taken.
    TTestRoot open("7k/8/8/8/8/8/1n6/B3K3 w - - 0 1");
    open->m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    std::memset(open->m_byMovedBlackPieces, 0xFF, sizeof open->m_byMovedBlackPieces);
    open->m_byMovedBlackPieces[0] = Sq("b2");
    EXPECT_EQ(2, CountMobileWhitePieces(*open));
}

TEST(AnalysisTests2, BlackPawnStructures)
{
    EXPECT_TRUE(IsProtectedBlackPawnBlockadedOnSecondRank(PositionFromFen("4k3/8/8/8/8/2p5/1p6/1N2K3 w - - 0 1")));
    // The protector may not take: pinned along its rank.
    EXPECT_FALSE(IsProtectedBlackPawnBlockadedOnSecondRank(PositionFromFen("8/8/8/8/8/R1p4k/1p6/1N2K3 w - - 0 1")));
    // Only an officer blockades; the White king does not.
    EXPECT_FALSE(IsProtectedBlackPawnBlockadedOnSecondRank(PositionFromFen("8/8/8/8/8/2p4k/1p6/1K6 w - - 0 1")));

    struct TCase {
        const char* name;
        const char* fen;
        bool centre;
    };
    const TCase cases[] = {
        {"all four centre squares", "4k3/8/2pp4/3pp3/8/8/8/4K3 w - - 0 1", true},
        {"three of them and six of eight", "4k3/8/2pp4/3p2p1/8/8/8/4K3 w - - 0 1", true},
        {"three of them and four of eight", "4k3/8/4pp2/5p2/8/8/8/4K3 w - - 0 1", false},
        {"two of them", "4k3/8/3p4/3p2p1/8/8/8/4K3 w - - 0 1", false},
        {"no Black pawn", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.centre, DoBlackPawnsControlCentre(PositionFromFen(c.fen)));
    }
}

TEST(AnalysisTests2, TrappedWhiteQueen)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool trapped;
    };
    const TCase cases[] = {
        {"every square the queen reaches falls", "6kb/8/8/8/8/8/P7/QN2K3 w - - 0 1", true},
        {"b1 is free", "6kb/8/8/8/8/8/P7/Q3K3 w - - 0 1", false},
        {"not attacked", "6k1/7b/8/8/8/8/P7/QN2K3 w - - 0 1", false},
        // In check by a piece the queen cannot reach, whatever squares it has.
        {"the checker out of reach", "4r2k/3b4/8/8/Q7/8/8/4K3 w - - 0 1", true},
        {"the checker taken, undefended", "7k/3b4/8/8/Q3r3/8/8/4K3 w - - 0 1", false},
        {"the checker defended as often as attacked", "7k/3b4/8/5p2/Q3r3/8/8/4K3 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        uint8_t onlyChecker = 7;
        EXPECT_EQ(c.trapped, IsWhiteQueenTrapped(p, &onlyChecker));
        EXPECT_EQ(0, onlyChecker);
        EXPECT_UNCHANGED(p, before);
    }
    // The checker, defended, alone attacks the queen and only the queen attacks it.
    TChessboard p = PositionFromFen("7k/8/8/5p2/Q3r3/8/8/4K3 w - - 0 1");
    uint8_t onlyChecker = 0;
    EXPECT_TRUE(IsWhiteQueenTrapped(p, &onlyChecker));
    EXPECT_EQ(1, onlyChecker);
}

TEST(AnalysisTests2, RookCutOffAndLineApproach)
{
    // The rook on d4 runs up the d-file past the king on e5 but the bishop on b6 takes it.
    EXPECT_FALSE(DoesWhiteRookCutOffBlackKing(PositionFromFen("8/8/1b6/4k3/3R4/8/8/K7 b - - 0 1")));
    EXPECT_TRUE(DoesWhiteRookCutOffBlackKing(PositionFromFen("8/8/1b6/4k3/3R4/8/8/K7 w - - 0 1")));
    // The heavy-piece test asks at the end of the file whether Black can take the rook; this one does not.
    EXPECT_FALSE(IsBlackKingCutOffByWhiteHeavyPiece(PositionFromFen("8/8/1b6/4k3/3R4/8/8/K7 w - - 0 1")));
    // A queen is no rook here.
    EXPECT_FALSE(DoesWhiteRookCutOffBlackKing(PositionFromFen("8/8/8/4k3/3Q4/8/8/K7 w - - 0 1")));

    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        int rate;
    };
    const TCase cases[] = {
        {"on the king's rank beside its file", "8/8/8/3Rk3/8/8/8/K7 b - - 0 1", "d5", 2},
        {"up an open neighbouring file", "8/8/8/4k3/8/8/8/K2R4 b - - 0 1", "d1", 1},
        {"that file blocked", "8/8/8/4k3/8/3p4/8/K2R4 b - - 0 1", "d1", 0},
        {"along an open rank next to the king", "8/8/8/4k3/R7/8/8/K7 b - - 0 1", "a4", 1},
        {"that rank blocked", "8/8/8/4k3/Rp6/8/8/K7 b - - 0 1", "a4", 0},
        {"far away", "8/8/8/4k3/8/8/R7/K7 b - - 0 1", "a2", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rate, RateLineApproachToBlackKing(PositionFromFen(c.fen), Sq(c.square)));
    }
}

TEST(AnalysisTests2, ListedFigureValues)
{
    // Around e4: the bishop on d5 and the rook on f4 attack it, the knight on e5 does not.
    TTestRoot root("4k3/8/8/3bn3/5r2/8/8/K7 w - - 0 1");
    EXPECT_EQ(0, SumListedFigureValuesAttackingSquare(*root, Sq("e4")));
    root->m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    std::memset(root->m_byMovedBlackPieces, 0xFF, sizeof root->m_byMovedBlackPieces);
    root->m_byMovedBlackPieces[0] = Sq("d5");
    root->m_byMovedBlackPieces[2] = Sq("f4");
    root->m_byMovedBlackPieces[3] = Sq("e5");
    root->m_pSearchContext->m_state.m_byTrackedPieceCount = 2;
    EXPECT_EQ(3, SumListedFigureValuesAttackingSquare(*root, Sq("e4")));
    root->m_pSearchContext->m_state.m_byTrackedPieceCount = 4;
    EXPECT_EQ(8, SumListedFigureValuesAttackingSquare(*root, Sq("e4")));
    // Three Black officers, four tracked: the byte wraps.
    EXPECT_EQ(255, CountUnlistedBlackOfficers(*root));
    root->m_pSearchContext->m_state.m_byTrackedPieceCount = 1;
    EXPECT_EQ(2, CountUnlistedBlackOfficers(*root));
}

TEST(AnalysisTests2, SquaresClosedToWhite)
{
    // Black pawns on e7 and c4; a White pawn b7 blocked by the knight b8, a White pawn g2 blocked by g3.
    const TChessboard p = PositionFromFen("1n2k3/1P2p3/8/8/2p5/6p1/6P1/K7 w - - 0 1");
    struct TCase {
        const char* square;
        bool closed;
    };
    const TCase cases[] = {
        {"d6", true},  // guarded by e7
        {"f6", true},  // guarded by e7
        {"b3", true},  // guarded by c4
        {"d7", false}, // 7th rank: open whatever guards it
        {"b7", true},  // a blocked White pawn
        {"g2", true},  // a blocked White pawn
        {"a7", false}, // empty, unguarded
        {"b8", false}, // a Black knight's square never is
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.closed, IsSquareClosedToWhite(p, FileOf(Sq(c.square)), RankOf(Sq(c.square)))) << c.square;
    // Without Black pawns only blocked White pawns close squares.
    const TChessboard noPawns = PositionFromFen("1n2k3/1P6/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(IsSquareClosedToWhite(noPawns, 1, 6));
    EXPECT_FALSE(IsSquareClosedToWhite(noPawns, 3, 3));
}

TEST(AnalysisTests2, EntombedWhitePieces)
{
    {
        // The knight in the corner: both jumps land on blocked White pawns.
        TChessboard p = PositionFromFen("7k/8/8/8/1p6/1Pp5/2P5/N6K w - - 0 1");
        const TChessboard before = p;
        EXPECT_TRUE(IsWhiteKnightEntombed(p, Sq("a1")));
        EXPECT_EQ(1, CountEntombedWhitePieces(p));
        EXPECT_UNCHANGED(p, before);
        TChessboard free = PositionFromFen("7k/8/8/8/1p6/1P6/2P5/N6K w - - 0 1");
        EXPECT_FALSE(IsWhiteKnightEntombed(free, Sq("a1")));
        EXPECT_EQ(0, CountEntombedWhitePieces(free));
    }
    {
        // The queen on a1: a2 is held by the b3 pawn up to the blocked a3 pawn, b2 is a blocked pawn, and the open
        // b1 on the edge counts closed because c1, reflected, is held by the d2 pawn.
        TChessboard p = PositionFromFen("7k/8/8/8/p7/Pp6/1P1p4/Q6K w - - 0 1");
        const TChessboard before = p;
        EXPECT_TRUE(IsWhiteQueenEntombed(p, Sq("a1")));
        EXPECT_UNCHANGED(p, before);
        // Without d2, c1 is open.
        TChessboard open = PositionFromFen("7k/8/8/8/p7/Pp6/1P6/Q6K w - - 0 1");
        EXPECT_FALSE(IsWhiteQueenEntombed(open, Sq("a1")));
        // Without the a3 pawn, the held square a2 leads on to the open a3.
        TChessboard through = PositionFromFen("7k/8/8/8/8/1p6/1P1p4/Q6K w - - 0 1");
        EXPECT_FALSE(IsWhiteQueenEntombed(through, Sq("a1")));
    }
    {
        // The bishop on c1 behind two blocked pawns; with d2 free to push it is not walled.
        TChessboard p = PositionFromFen("7k/8/8/8/8/1p1p4/1P1P4/2B4K w - - 0 1");
        const TChessboard before = p;
        EXPECT_TRUE(IsWhiteBishopWalledByBlockedPawns(p, Sq("c1")));
        EXPECT_TRUE(IsWhiteBishopEntombed(p, Sq("c1")));
        EXPECT_EQ(1, CountEntombedWhitePieces(p));
        EXPECT_UNCHANGED(p, before);
        TChessboard free = PositionFromFen("7k/8/8/8/8/1p6/1P1P4/2B4K w - - 0 1");
        EXPECT_FALSE(IsWhiteBishopWalledByBlockedPawns(free, Sq("c1")));
        EXPECT_EQ(0, CountEntombedWhitePieces(free));
    }
    {
        // A rook next to a Black pawn that nothing defends can take it.
        TChessboard p = PositionFromFen("7k/8/8/8/8/8/p7/R6K w - - 0 1");
        EXPECT_FALSE(IsWhiteRookEntombed(p, Sq("a1")));
    }
}

TEST(AnalysisTests2, FigureListEdits)
{
    TTestRoot root("1n2k3/8/2n5/8/8/8/8/K5n1 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_EQ(0, AddUnblockFigureSquare(*root, Sq("b8")));
    EXPECT_EQ(root->ComputeHeurParams(), root->m_dwHeurParams);
    const TChessboard listed = *root;
    EXPECT_EQ(255, AddUnblockFigureSquare(*root, Sq("b8")));
    EXPECT_UNCHANGED(*root, listed);
    EXPECT_EQ(1, AddUnblockFigureSquare(*root, Sq("c6")));
    EXPECT_EQ(2, AddUnblockFigureSquare(*root, Sq("g1")));
    // The knight on g1 is farthest from the king on e8; the context's list and the position's figure squares lose it.
    TSearchState& state = root->m_pSearchContext->m_state;
    RemoveFarthestBlackKnightFigure(*root, state.m_byTrackedPieceSquaresAux, state.m_byTrackedPieceCount);
    ASSERT_EQ(2, state.m_byTrackedPieceCount);
    EXPECT_EQ(Sq("b8"), root->m_byMovedBlackPieces[0]);
    EXPECT_EQ(Sq("c6"), root->m_byMovedBlackPieces[1]);
    EXPECT_EQ(Sq("c6"), state.m_byTrackedPieceSquaresAux[1]);
    // A list of its own: b8 is three from the king, c6 two; the entries behind move up.
    uint8_t own[3] = {Sq("c6"), Sq("b8"), Sq("e8")};
    uint8_t count = 3;
    RemoveFarthestBlackKnightFigure(*root, own, count);
    EXPECT_EQ(2, count);
    EXPECT_EQ(Sq("c6"), own[0]);
    EXPECT_EQ(Sq("e8"), own[1]);
    EXPECT_EQ(2, state.m_byTrackedPieceCount);
    // Without a knight nothing changes.
    uint8_t none[1] = {Sq("e8")};
    count = 1;
    RemoveFarthestBlackKnightFigure(*root, none, count);
    EXPECT_EQ(1, count);
}

TEST(AnalysisTests2, OfficersNotShutIn)
{
    TSquareList64 out;
    // A free queen alone is listed, whatever rooks are free.
    ListUnblockedBlackOfficers(PositionFromFen("r3k2r/8/8/3q4/8/8/8/K7 w - - 0 1"), out);
    ASSERT_EQ(1, out.m_byCount);
    EXPECT_EQ(Sq("d5"), out.m_bySquares[0]);
    // A free bishop and a free knight are both listed.
    ListUnblockedBlackOfficers(PositionFromFen("4k3/8/8/3b4/8/5n2/8/K7 w - - 0 1"), out);
    EXPECT_EQ(2, out.m_byCount);
    // White: the entombed knight in the corner is left out, the free bishop listed.
    TChessboard p = PositionFromFen("7k/8/8/8/1p6/1Pp5/2P5/N4B1K w - - 0 1");
    ListUnentombedWhiteOfficers(p, out);
    ASSERT_EQ(1, out.m_byCount);
    EXPECT_EQ(Sq("f1"), out.m_bySquares[0]);
    // A free rook alone is listed.
    TChessboard rook = PositionFromFen("7k/8/8/8/1p6/1Pp5/2P5/N4BRK w - - 0 1");
    ListUnentombedWhiteOfficers(rook, out);
    ASSERT_EQ(1, out.m_byCount);
    EXPECT_EQ(Sq("g1"), out.m_bySquares[0]);
}

TEST(AnalysisTests2, PawnPromotionsWalksAndSteps)
{
    // One unblocked Black bishop stops the pawn for the plain test; the twin still lets it race the king.
    const TChessboard race = PositionFromFen("8/8/8/4P3/8/k7/8/b3K3 w - - 0 1");
    EXPECT_FALSE(IsWhitePawnUnstoppable(race, Sq("e5")));
    EXPECT_TRUE(IsWhitePawnUnstoppableAllowingOneOfficer(race, Sq("e5")));

    TMove moves[3];
    EXPECT_EQ(3, ListWhitePawnQueenPromotions(PositionFromFen("2r1r2k/3P4/8/8/8/8/8/K7 w - - 0 1"), moves, Sq("d7")));
    // In double check nothing; in the rook's check only the push that blocks it.
    EXPECT_EQ(0, ListWhitePawnQueenPromotions(PositionFromFen("2r1r2k/3P4/8/8/8/8/5n2/r2K4 w - - 0 1"), moves, Sq("d7")));
    ASSERT_EQ(1, ListWhitePawnQueenPromotions(PositionFromFen("K6r/3P4/8/8/8/8/8/7k w - - 0 1"), moves, Sq("d7")));
    EXPECT_EQ(Sq("d8"), moves[0].to);
    EXPECT_EQ(KIND_QUEEN, moves[0].PromotionKind());

    // Through another Black pawn on its file; not through a White piece, unless it takes one diagonally.
    const TChessboard walk = PositionFromFen("4k3/8/3p4/3p4/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(CanBlackPawnReachSquareFrom(walk, 3, 2, Sq("d6")));
    const TChessboard blocked = PositionFromFen("4k3/8/3p4/3p4/3N4/8/8/K7 w - - 0 1");
    EXPECT_FALSE(CanBlackPawnReachSquareFrom(blocked, 3, 2, Sq("d6")));
    const TChessboard capture = PositionFromFen("4k3/8/3p4/3p4/2BN4/8/8/K7 w - - 0 1");
    EXPECT_TRUE(CanBlackPawnReachSquareFrom(capture, 2, 1, Sq("d6")));

    struct TCase {
        const char* name;
        const char* fen;
        bool white;
        const char* from;
        const char* to;
        int flag;
        int weight;
    };
    const TCase cases[] = {
        {"Black: nothing takes", "4k3/8/8/4p3/8/8/8/K7 b - - 0 1", false, "e5", "e4", 1, 8},
        {"Black: a rook takes", "4k3/8/8/4p3/8/8/8/K3R3 b - - 0 1", false, "e5", "e4", 0, 0},
        {"Black: the White king takes", "4k3/8/8/4p3/8/5K2/8/8 b - - 0 1", false, "e5", "e4", 0, 0},
        {"Black: the king's capture is covered", "4k3/8/8/3pp3/8/5K2/8/8 b - - 0 1", false, "e5", "e4", 1, 8},
        {"White: nothing takes", "4k3/8/8/8/8/4P3/8/K7 w - - 0 1", true, "e3", "e4", 1, 8},
        {"White: a knight takes, nothing retakes", "4k3/8/5n2/8/8/4P3/8/K7 w - - 0 1", true, "e3", "e4", 0, 0},
        {"White: a knight takes, a knight retakes", "4k3/8/5n2/8/8/2N1P3/8/K7 w - - 0 1", true, "e3", "e4", 1, 2},
        {"White: king and knight take, a pawn retakes", "8/8/5n2/4k3/8/3PP3/8/K7 w - - 0 1", true, "e3", "e4", 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        TPawnStepRating out;
        const int ff = FileOf(Sq(c.from)), fr = RankOf(Sq(c.from)), tf = FileOf(Sq(c.to)), tr = RankOf(Sq(c.to));
        const TPawnStepRating r = c.white ? RateWhitePawnStep(p, out, ff, fr, tf, tr) : RateBlackPawnStep(p, out, ff, fr, tf, tr);
        EXPECT_EQ(c.flag, r.m_byFlag);
        EXPECT_EQ(c.weight, r.m_chWeight);
        EXPECT_EQ(c.flag, out.m_byFlag);
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(AnalysisTests2, PromotionStopperMoveTests)
{
    const TChessboard king = PositionFromFen("4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1");
    EXPECT_EQ(0, IsWhiteMoveLegalByPin(king, MakeMove(Sq("e1"), Sq("e2"))));
    EXPECT_EQ(1, IsWhiteMoveLegalByPin(king, MakeMove(Sq("e1"), Sq("d2"))));
    EXPECT_EQ(255, IsWhiteMoveLegalByPin(king, MakeMove(Sq("e1"), Sq("g1"))));
    const TChessboard pinned = PositionFromFen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    EXPECT_EQ(0, IsWhiteMoveLegalByPin(pinned, MakeMove(Sq("e2"), Sq("c3"))));

    const TChessboard guard = PositionFromFen("7k/6P1/8/8/8/8/8/R1B1K2R w - - 0 1");
    // The piece on the square guards it by leaving; a capture that promotes is tested as the new piece.
    EXPECT_TRUE(DoesWhiteMoveGuardSquare(guard, MakeMove(Sq("h1"), Sq("h5")), Sq("h1")));
    EXPECT_TRUE(DoesWhiteMoveGuardSquare(guard, MakeMove(Sq("g7"), Sq("g8"), KIND_KNIGHT), Sq("e7")));
    EXPECT_FALSE(DoesWhiteMoveGuardSquare(guard, MakeMove(Sq("g7"), Sq("g8"), KIND_QUEEN), Sq("e7")));
    // A pawn guards diagonally in front only, never by its push.
    const TChessboard push = PositionFromFen("7k/8/8/8/8/4P3/8/4K3 w - - 0 1");
    EXPECT_FALSE(DoesWhiteMoveGuardSquare(push, MakeMove(Sq("e3"), Sq("e4")), Sq("e4")));
    EXPECT_TRUE(DoesWhiteMoveGuardSquare(push, MakeMove(Sq("e3"), Sq("e4")), Sq("d5")));
    // The bishop leaving c1 uncovers the rook on a1 along the rank.
    EXPECT_TRUE(DoesWhiteMoveGuardSquare(guard, MakeMove(Sq("c1"), Sq("d2")), Sq("d1")));
    EXPECT_FALSE(DoesWhiteMoveGuardSquare(guard, MakeMove(Sq("c1"), Sq("d2")), Sq("d3")));

    const TChessboard hang = PositionFromFen("8/8/8/3k4/4p3/8/3N4/4K3 w - - 0 1");
    EXPECT_EQ(1, DoesWhiteMoveHangPiece(hang, MakeMove(Sq("d2"), Sq("f3"))));  // the e4 pawn takes
    EXPECT_EQ(0, DoesWhiteMoveHangPiece(hang, MakeMove(Sq("d2"), Sq("b3"))));
    EXPECT_EQ(1, DoesWhiteMoveHangPiece(hang, MakeMove(Sq("d2"), Sq("c4"))));  // next to the king, undefended
    // In check: in double check only the king moves; in single check a knight that takes the checker and then
    // guards the promotion square as well.
    TTestRoot doubleCheck("4r2k/8/8/8/8/2n5/3pK3/2R5 w - - 0 1");
    TMove moves[16];
    ASSERT_EQ(1, ListPromotionStoppersInCheck(*doubleCheck, 3, 1, 3, 0, moves));
    EXPECT_EQ("e2d2", MoveName(moves[0]));
    TTestRoot singleCheck("7k/8/8/1N6/8/2n5/3pK3/2R5 w - - 0 1");
    const uint8_t n = ListPromotionStoppersInCheck(*singleCheck, 3, 1, 3, 0, moves);
    EXPECT_EQ("e2d2 b5c3", MoveNames(moves, n));
}

TEST(AnalysisTests2, LinesThroughTheBlackKing)
{
    EXPECT_FALSE(IsWhiteLinePieceXRayingBlackKing(PositionFromFen("4k3/8/8/8/8/8/8/K3R3 b - - 0 1"), Sq("e1")));
    EXPECT_TRUE(IsWhiteLinePieceXRayingBlackKing(PositionFromFen("4k3/8/8/8/4n3/8/8/K3R3 w - - 0 1"), Sq("e1")));
    EXPECT_FALSE(IsWhiteLinePieceXRayingBlackKing(PositionFromFen("4k3/8/8/8/4r3/8/8/K3R3 w - - 0 1"), Sq("e1")));
    EXPECT_FALSE(IsWhiteLinePieceXRayingBlackKing(PositionFromFen("4k3/8/4n3/8/4n3/8/8/K3R3 w - - 0 1"), Sq("e1")));
    EXPECT_TRUE(IsSquareOnWhitePinLine(PositionFromFen("4k3/8/8/8/8/8/8/K3R3 b - - 0 1"), Sq("e4")));
    EXPECT_FALSE(IsSquareOnWhitePinLine(PositionFromFen("4k3/8/8/8/8/8/8/K3B3 b - - 0 1"), Sq("e4")));
    EXPECT_FALSE(IsSquareOnWhitePinLine(PositionFromFen("4k3/8/4n3/8/8/8/8/K3R3 b - - 0 1"), Sq("e4")));
}

TEST(AnalysisTests2, DiscoveringMovesOfBlackKingAndPawn)
{
    TMove moves[16];
    // Sharing the White king's rank: off the 8th rank only, then kingside castling along it.
    TTestRoot castle("1K2k2r/8/8/8/8/8/8/8 b - - 0 1", BLACK_TO_MOVE);
    uint8_t n = ListBlackKingDiscoveringMoves(*castle, 4, 7, moves);
    EXPECT_EQ("e8e7 e8d7 e8f7 e8g8", MoveNames(moves, n));
    TTestRoot covered("1K2k2r/8/8/8/8/8/8/5R2 b - - 0 1", BLACK_TO_MOVE);
    n = ListBlackKingDiscoveringMoves(*covered, 4, 7, moves);
    EXPECT_EQ("e8e7 e8d7 e8f7", MoveNames(moves, n));
    // Off the White king's lines: no step onto one of its diagonals.
    const TChessboard diagonal = PositionFromFen("8/8/8/4k3/8/8/8/K7 b - - 0 1");
    n = ListBlackKingDiscoveringMoves(diagonal, 4, 4, moves);
    EXPECT_EQ("e5e4 e5f4 e5e6 e5d6 e5d5 e5f5", MoveNames(moves, n)); // not d4, f6

    // On the White king's rank, from the 2nd rank: the four promotions of the push.
    const TChessboard promote = PositionFromFen("4k3/8/8/8/8/8/2p4K/8 b - - 0 1");
    n = ListBlackPawnDiscoveringMoves(promote, 2, 1, moves);
    EXPECT_EQ("c2c1q c2c1r c2c1b c2c1n", MoveNames(moves, n));
    // On the White king's file: no push.
    EXPECT_EQ(0, ListBlackPawnDiscoveringMoves(PositionFromFen("4k3/8/8/8/8/8/2p5/2K5 b - - 0 1"), 2, 1, moves));
    // Off its lines: the capture onto the king's diagonal is left out.
    const TChessboard captures = PositionFromFen("4k3/8/8/4p3/3N1N2/8/8/K7 b - - 0 1");
    n = ListBlackPawnDiscoveringMoves(captures, 4, 4, moves);
    EXPECT_EQ("e5e4 e5f4", MoveNames(moves, n));
    // En passant right after White's double step.
    const TChessboard parent = PositionFromFen("4k3/8/8/8/4p3/8/3P4/K7 w - - 0 1");
    const TChessboard passant = PlayText(parent, "d2d4");
    n = ListBlackPawnDiscoveringMoves(passant, 4, 3, moves);
    EXPECT_EQ("e4e3 e4d3", MoveNames(moves, n));
}

TEST(AnalysisTests2, BlackPawnPathGuards)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool mobile;
    };
    // The Black pawn on d4.
    const TCase cases[] = {
        {"nothing below", "4k3/8/8/8/3p4/8/8/7K w - - 0 1", true},
        {"a White pawn in the band", "4k3/8/8/8/3p4/8/4P3/7K w - - 0 1", false},
        {"the White king in the band", "4k3/8/8/8/3p4/2K5/8/8 w - - 0 1", false},
        {"a free White rook on the file", "4k3/8/8/8/3p4/8/8/3R3K w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.mobile, AreBlackPawnPathGuardsMobile(p, 3, 3));
        EXPECT_UNCHANGED(p, before);
    }
    // The knight on a1 bears on b3, below the pawn on b4: entombed (b3 and c2 held by Black pawns) it fails.
    TChessboard entombed = PositionFromFen("4k3/8/8/8/1pp5/1p6/8/N6K w - - 0 1");
    EXPECT_FALSE(AreBlackPawnPathGuardsMobile(entombed, 1, 3));
    TChessboard free = PositionFromFen("4k3/8/8/8/1p6/1p6/8/N6K w - - 0 1");
    EXPECT_TRUE(AreBlackPawnPathGuardsMobile(free, 1, 3));
    // On the 1st rank: the White king next to it holds it.
    TChessboard first = PositionFromFen("4k3/8/8/8/8/8/8/2K4b w - - 0 1");
    EXPECT_FALSE(AreBlackPawnPathGuardsMobile(first, 3, 0));
    EXPECT_TRUE(AreBlackPawnPathGuardsMobile(first, 6, 0));
}

TEST(AnalysisTests2, PromotionStoppedInCheck)
{
    // White in check from the knight: the king's capture of the d2 pawn stops each of its promotions.
    TTestRoot root("7k/8/8/1N6/8/2n5/3pK3/2R5 w - - 0 1");
    EXPECT_EQ(1, CanWhiteStopBlackPromotion(*root, 3, 1));
    TMove moves[16];
    const uint8_t n = ListWhiteMovesStoppingBlackMove(*root, 3, 1, 3, 0, moves);
    EXPECT_EQ("e2d2 b5c3", MoveNames(moves, n));
}

TEST(AnalysisTests2, QuickerMateCapAfterAQueenPromotion)
{
    // White has just promoted on a8 with another pawn on c7 and no other officer: two plies more.
    const TChessboard start = PositionFromFen("8/P1P5/8/4k3/8/8/4K3/8 w - - 0 1", {17, 41});
    const TChessboard promoted = PlayText(start, "a7a8q");
    TTestRoot root(PlayText(promoted, "e5f5"));
    root->m_dwSpecialHeuristics = SH_SEASNAKE;
    bool giveUp = true;
    EXPECT_EQ(15, QuickerMateCap(*root, &giveUp));
    TTestRoot flat("Q7/2P5/8/5k2/8/8/4K3/8 w - - 0 1", {15, 41});
    flat->m_dwSpecialHeuristics = SH_SEASNAKE;
    EXPECT_EQ(13, QuickerMateCap(*flat, &giveUp));
}
