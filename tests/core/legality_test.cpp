// The legality core of the predicates against a brute-force make-and-test through the real move makers: the legal
// filters over a table of pin, en-passant, castling-history and double-check positions and over the positions of
// small game trees, plus the hand-checked rules of the en-passant exposure test.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "generation_fixtures.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

// The oracle: the move is made on a copy linked to the position by the replay move maker (chess rules only).
bool IsLegalByMaking(const TChessboard& position, TMove move)
{
    TChessboard child = position;
    child.m_pParent = const_cast<TChessboard*>(&position);
    return position.IsWhiteToMove() ? child.MakeWhiteMoveForReplay(&move) != 0
                                    : child.MakeBlackMoveForReplay(&move, false) != 0;
}

std::vector<std::string> FilteredNames(const TChessboard& position, std::vector<TMove> moves)
{
    TMove list[TChessboard::MAX_GENERATED_MOVES];
    std::copy(moves.begin(), moves.end(), list);
    const TChessboard before = position;
    const uint8_t n = position.IsWhiteToMove()
                          ? FilterLegalWhiteMoves(position, list, static_cast<uint8_t>(moves.size()))
                          : FilterLegalBlackMoves(position, list, static_cast<uint8_t>(moves.size()));
    EXPECT_UNCHANGED(position, before);
    return SortedNames(std::vector<TMove>(list, list + n));
}

bool IsCastling(const TChessboard& position, const TMove& m)
{
    return (position.m_board[m.from] & KIND_MASK) == KIND_KING && std::abs(FileOf(m.to) - FileOf(m.from)) == 2;
}

// Castling is left out: the move maker leaves the castling test to the generators, so it is no oracle for it.
std::vector<TMove> WithoutCastling(const TChessboard& position, const std::vector<TMove>& moves)
{
    std::vector<TMove> plain;
    for (const TMove& m : moves)
        if (!IsCastling(position, m))
            plain.push_back(m);
    return plain;
}

std::vector<std::string> OracleNames(const TChessboard& position, const std::vector<TMove>& moves)
{
    std::vector<TMove> legal;
    for (const TMove& m : moves)
        if (IsLegalByMaking(position, m))
            legal.push_back(m);
    return SortedNames(legal);
}

// A FEN root and the moves played from it (the chain of parents the castling and en-passant rules read).
class TChain {
public:
    TChain(const char* fen, const std::vector<const char*>& moves)
    {
        m_positions.push_back(PositionFromFen(fen));
        for (const char* m : moves)
            m_positions.push_back(PlayText(m_positions.back(), m));
    }
    const TChessboard& Last() const { return m_positions.back(); }

private:
    std::deque<TChessboard> m_positions;
};

bool Contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(LegalFilters, AgreeWithMakeAndTestOnHandPickedPositions)
{
    struct TCase {
        const char* what;
        const char* fen;
        std::vector<const char*> moves;
        std::vector<const char*> legal;   // expected among the filtered moves
        std::vector<const char*> illegal; // expected to be filtered out (castling moves are offered as well)
    };
    const TCase cases[] = {
        {"bishop pinned on the e-file", "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", {}, {"e1d1"}, {"e2d3", "e2f1"}},
        {"en passant opening the 5th rank onto the king", "8/3p4/8/K3P2r/8/8/8/7k b - - 0 1", {"d7d5"},
         {"e5e6"}, {"e5d6"}},
        {"en passant opening a diagonal onto the king", "7k/1b1p4/8/4P3/8/8/6K1/8 b - - 0 1", {"d7d5"}, {},
         {"e5d6"}},
        {"en passant taking the checking pawn", "7k/3p4/8/4P3/4K3/8/8/8 b - - 0 1", {"d7d5"}, {"e5d6"},
         {"e5e6"}},
        {"Black takes the checking pawn en passant", "8/8/8/5k2/3p4/8/4P3/K7 w - - 0 1", {"e2e4"}, {"d4e3"},
         {"d4d3"}},
        {"double check: king moves only", "4k3/8/8/8/8/3n4/7R/r3K3 w - - 0 1", {"e1e2"}, {},
         {"h2h1", "h2d2", "e1d1", "e1f1"}},
        {"king step along the checking rook's line", "4k3/8/8/8/8/8/8/r3K3 w - - 0 1", {}, {"e1e2"},
         {"e1f1", "e1d1"}},
        {"rook went away and came back", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         {"h1h2", "a8a7", "h2h1", "a7a8"}, {"e1c1"}, {"e1g1"}},
        {"king went away and came back", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         {"e1e2", "e8e7", "e2e1", "e7e8"}, {}, {"e1c1", "e1g1"}},
        {"Black castling after White's rook came back", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         {"a1a2", "h8h7", "a2a1"}, {"e8c8"}, {"e8g8"}},
        {"castling without a parent", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {}, {"e1c1", "e1g1"}, {}},
        {"castling through an attacked square", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {}, {"e1c1"},
         {"e1g1"}},
        {"pawn on the a-file pinned along it", "k7/p7/1P6/8/8/8/8/R6K b - - 0 1", {}, {"a8b8", "a7a6"}, {"a7b6"}},
        {"pawn on the a-file, king off the file", "1k6/p7/1P6/8/8/8/8/R6K b - - 0 1", {}, {"a7b6", "a7a6"}, {}},
        {"pinned pawn pushes along the pin", "4k3/4p3/8/8/8/8/8/4RK2 b - - 0 1", {}, {"e7e5", "e7e6"}, {}},
        {"interposing against a bishop check", "4k3/8/8/b7/8/8/8/3NK3 w - - 0 1", {}, {"d1c3", "e1f2"},
         {"d1b2", "d1e3", "e1d2"}},
    };
    for (const TCase& c : cases) {
        const TChain chain(c.fen, c.moves);
        const TChessboard& p = chain.Last();
        std::vector<TMove> moves = AllMoves(p);
        // The castling moves are offered whether or not the generator allows them.
        const int home = p.IsWhiteToMove() ? 0 : 56;
        if (p.m_board[home + 4] == (p.IsWhiteToMove() ? WK : BK)) {
            moves.push_back(MakeMove(static_cast<uint8_t>(home + 4), static_cast<uint8_t>(home + 6), 0));
            moves.push_back(MakeMove(static_cast<uint8_t>(home + 4), static_cast<uint8_t>(home + 2), 0));
        }
        const std::vector<std::string> kept = FilteredNames(p, moves);
        for (const char* m : c.legal)
            EXPECT_TRUE(Contains(kept, m)) << c.what << ": " << m;
        for (const char* m : c.illegal)
            EXPECT_FALSE(Contains(kept, m)) << c.what << ": " << m;
        // Castling is judged by the expectations above; the rest by making the moves.
        const std::vector<TMove> plain = WithoutCastling(p, AllMoves(p));
        EXPECT_EQ(OracleNames(p, plain), FilteredNames(p, plain)) << c.what;
    }
}

TEST(LegalFilters, AgreeWithMakeAndTestOverGameTrees)
{
    struct TCase {
        const char* fen;
        int depth;
    } const cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
    };
    for (const TCase& c : cases) {
        int positions = 0, mismatches = 0;
        WalkTree(PositionFromFen(c.fen), c.depth, [&](const TChessboard& p) {
            ++positions;
            const std::vector<TMove> moves = WithoutCastling(p, AllMoves(p));
            const std::vector<std::string> oracle = OracleNames(p, moves), kept = FilteredNames(p, moves);
            if (oracle != kept && ++mismatches <= 3) {
                std::string diff;
                for (const std::string& m : oracle)
                    diff += Contains(kept, m.c_str()) ? "" : " -" + m;
                for (const std::string& m : kept)
                    diff += Contains(oracle, m.c_str()) ? "" : " +" + m;
                ADD_FAILURE() << c.fen << ": after " << MoveName(p.m_lastMove) << " the filter differs:" << diff;
            }
        });
        EXPECT_GT(positions, 100);
        EXPECT_EQ(0, mismatches) << c.fen;
    }
}

TEST(LegalFilters, SingleQueenPatternHoldsTheKingButNotCastling)
{
    TTestRoot root("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    TChessboard& p = *root;
    p.m_pSearchContext->m_state.m_frozenSquares.AddUnique(Sq("e1"));
    const std::vector<TMove> moves = AllMoves(p);
    EXPECT_TRUE(Contains(FilteredNames(p, moves), "e1d1"));
    p.m_dwSpecialHeuristics |= SH_SINGLEQUEENMATE;
    const std::vector<std::string> kept = FilteredNames(p, moves);
    EXPECT_FALSE(Contains(kept, "e1d1"));
    EXPECT_FALSE(Contains(kept, "e1f2"));
    EXPECT_TRUE(Contains(kept, "e1g1"));
    EXPECT_TRUE(Contains(kept, "h1h8"));
}

TEST(LegalFilters, ByPinsKeepsEverythingButPinnedPieces)
{
    // The bishop on e2 is pinned; the king moves are not examined.
    TChessboard p = PositionFromFen("4k3/4r3/8/8/8/8/4B3/4K2R w - - 0 1");
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = static_cast<uint8_t>(p.GenerateAllMoves(moves));
    const uint8_t kept = FilterWhiteMovesByPins(p, moves, n);
    int kingMoves = 0;
    for (int i = 0; i < kept; ++i) {
        EXPECT_NE(Sq("e2"), moves[i].from);
        kingMoves += moves[i].from == Sq("e1");
    }
    EXPECT_EQ(5, kingMoves); // d1, d2, f1, f2 and castling
    EXPECT_EQ(0, FilterLegalWhiteMoves(p, moves, 0));
}

TEST(EnPassantExposure, RankAndDiagonal)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* doubleStep;
        const char* capture;
        bool exposes;
    } const cases[] = {
        {"rook beyond both pawns on the king's rank", "8/3p4/8/K3P2r/8/8/8/7k b - - 0 1", "d7d5", "e5d6", true},
        {"a third piece between pawn and rook", "8/3p4/8/K3PN1r/8/8/8/7k b - - 0 1", "d7d5", "e5d6", false},
        {"a piece between king and pawns", "8/3p4/8/KB2P2r/8/8/8/7k b - - 0 1", "d7d5", "e5d6", false},
        {"king on the pawns' file", "3r3k/3p4/8/4P3/8/8/8/3K4 b - - 0 1", "d7d5", "e5d6", false},
        {"bishop behind the captured pawn", "7k/1b1p4/8/4P3/8/8/6K1/8 b - - 0 1", "d7d5", "e5d6", true},
        {"Black: rook beyond on the 4th rank", "8/8/8/8/k2p3R/8/4P3/K7 w - - 0 1", "e2e4", "d4e3", true},
        {"Black: king off the pawns' lines", "8/8/8/6k1/3p4/8/4P3/KQ6 w - - 0 1", "e2e4", "d4e3", false},
        {"Black: queen behind the captured pawn", "8/7k/8/8/3p4/8/4P3/KQ6 w - - 0 1", "e2e4", "d4e3", true},
    };
    for (const TCase& c : cases) {
        const TChain chain(c.fen, {c.doubleStep});
        const TChessboard& p = chain.Last();
        const TChessboard before = p;
        const TMove capture = MakeMove(Sq(std::string(c.capture, 2).c_str()), Sq(c.capture + 2), 0);
        const bool exposes = p.IsWhiteToMove() ? p.DoesWhiteEnPassantExposeKing(capture)
                                               : p.DoesBlackEnPassantExposeKing(capture);
        EXPECT_EQ(c.exposes, exposes) << c.what;
        EXPECT_EQ(!c.exposes, IsLegalByMaking(p, capture)) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(StoredState, FreeOfCastlingAndEnPassant)
{
    struct TCase {
        const char* what;
        const char* fen;
        std::vector<const char*> moves;
        bool free;
    } const cases[] = {
        {"a rook and king at home", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {}, false},
        {"the king left e1 and came back", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"e1e2", "e8d8", "e2e1", "d8e8"}, true},
        {"the rook left h1 and came back", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", {"h1h2", "e8d8", "h2h1", "d8e8"}, true},
        {"one rook came back, the other did not move", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1",
         {"h1h2", "e8d8", "h2h1", "d8e8"}, false},
        {"Black keeps a right", "r3k3/8/8/8/8/8/8/4K3 w - - 0 1", {"e1e2"}, false},
        {"no rights and no double step", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", {"e2e3", "e8d8"}, true},
        {"White can take en passant", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", {"d7d5"}, false},
        {"the pawn beside is on the far file", "4k3/3p4/8/6P1/8/8/8/4K3 b - - 0 1", {"d7d5"}, true},
        {"White in check from another piece", "2b4k/3p4/8/4PK2/8/8/8/8 b - - 0 1", {"d7d5"}, true},
        {"Black can take en passant", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", {"e2e4"}, false},
    };
    for (const TCase& c : cases) {
        const TChain chain(c.fen, c.moves);
        const TChessboard before = chain.Last();
        EXPECT_EQ(c.free, IsFreeOfCastlingAndEnPassant(chain.Last())) << c.what;
        EXPECT_UNCHANGED(chain.Last(), before);
    }
    // Without a parent the last move is not read; the square-colour restriction makes no position free.
    TChessboard root = PositionFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    root.m_lastMove = MakeMove(Sq("d7"), Sq("d5"), 0);
    EXPECT_TRUE(IsFreeOfCastlingAndEnPassant(root));
    root.m_byRestrictionMode = 1;
    EXPECT_FALSE(IsFreeOfCastlingAndEnPassant(root));
}

TEST(StoredState, EnPassantCapturersAfterDoubleStep)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* doubleStep;
        std::vector<const char*> capturers;
    } const cases[] = {
        {"pawns on both sides, left first", "8/8/8/8/1p1p4/8/2P5/K6k w - - 0 1", "c2c4", {"b4", "d4"}},
        {"a-file step", "8/8/8/8/1p6/8/P7/K6k w - - 0 1", "a2a4", {"b4"}},
        {"the step opens the 2nd rank onto the king", "8/8/8/8/1p1p4/8/k1P3R1/7K w - - 0 1", "c2c4", {}},
        {"the step opens a diagonal onto the king", "8/8/8/8/1p1pk3/8/2P5/1B5K w - - 0 1", "c2c4", {}},
        {"Black's step", "k7/2p5/8/1P1P4/8/8/8/7K b - - 0 1", "c7c5", {"b5", "d5"}},
        {"Black's step opens the 7th rank", "8/K1p3r1/8/1P1P4/8/8/8/7k b - - 0 1", "c7c5", {}},
    };
    for (const TCase& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        uint8_t out[2] = {255, 255};
        const uint8_t n = ListEnPassantCapturersAfterDoubleStep(
            p, MakeMove(Sq(std::string(c.doubleStep, 2).c_str()), Sq(c.doubleStep + 2), 0), out);
        ASSERT_EQ(c.capturers.size(), n) << c.what;
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(Sq(c.capturers[i]), out[i]) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(StoredState, TrackedFiguresStillBlocked)
{
    // The rook h8 is shut in by the pawn h7 and whatever comes to g8.
    TTestRoot root("7r/4n2p/8/8/8/8/8/K1k5 b - - 0 1");
    TSearchState& state = root->m_pSearchContext->m_state;
    state.m_byTrackedPieceCount = 1;
    state.m_byTrackedPieceRootSquares[0] = Sq("h8");
    struct TCase {
        const char* what;
        const char* reply;
        bool blocked;
    } const cases[] = {
        {"the knight closes g8", "e7g8", true},
        {"the reply ends away from the rook", "e7f5", false},
        {"the pawn steps off h7", "h7h6", false},
    };
    for (const TCase& c : cases) {
        TChessboard child;
        PlayForTest(*root, MakeMove(Sq(std::string(c.reply, 2).c_str()), Sq(c.reply + 2), 0), child, false);
        EXPECT_EQ(c.blocked, AreTrackedBlackPiecesStillBlocked(child)) << c.what;
    }
    state.m_byTrackedPieceCount = 0;
}

// ---- Checking-move existence against make-and-test -------------------------------------------------------------

namespace {

// The side to move has a legal move after which the enemy king is attacked. Castling comes from the generator's
// castling test and is played by the test player; every other move goes through the replay move maker.
bool HasCheckingMoveByMaking(const TChessboard& p)
{
    const bool white = p.IsWhiteToMove();
    for (const TMove& m : AllMoves(p)) {
        TChessboard child;
        if (IsCastling(p, m)) {
            PlayForTest(p, m, child, false);
        } else {
            if (!IsLegalByMaking(p, m))
                continue;
            child = p;
            child.m_pParent = const_cast<TChessboard*>(&p);
            TMove made = m;
            if (white)
                child.MakeWhiteMoveForReplay(&made);
            else
                child.MakeBlackMoveForReplay(&made, false);
        }
        if (white ? child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank)
                  : child.IsSquareAttackedByBlack(child.m_byWhiteKingFile, child.m_byWhiteKingRank))
            return true;
    }
    return false;
}

bool HasCheckingMoveByPredicate(const TChessboard& p)
{
    const TChessboard before = p;
    const bool result = p.IsWhiteToMove() ? HasWhiteCheckingMove(p) : HasBlackCheckingMove(p);
    EXPECT_UNCHANGED(p, before);
    return result;
}

} // namespace

TEST(CheckingMoves, ExistenceAgreesWithMakeAndTestOnRandomPositions)
{
    int mismatches = 0, withCheck = 0;
    for (const TChessboard& p : RandomPositions(4000, 18)) {
        const bool expected = HasCheckingMoveByMaking(p);
        withCheck += expected;
        if (HasCheckingMoveByPredicate(p) != expected && ++mismatches <= 5)
            ADD_FAILURE() << (p.IsWhiteToMove() ? "White" : "Black") << " to move, expected " << expected << ": "
                          << p.GetFEN(false);
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_GT(withCheck, 1000);
}

TEST(CheckingMoves, ExistenceAgreesWithMakeAndTestOverGameTrees)
{
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    };
    for (const char* fen : fens) {
        int mismatches = 0;
        WalkTree(PositionFromFen(fen), 2, [&](const TChessboard& p) {
            if (HasCheckingMoveByPredicate(p) != HasCheckingMoveByMaking(p) && ++mismatches <= 3)
                ADD_FAILURE() << fen << ": differs after " << MoveName(p.m_lastMove) << " " << p.GetFEN(false);
        });
        EXPECT_EQ(0, mismatches) << fen;
    }
}

// ---- Board utilities --------------------------------------------------------------------------------------------

TEST(BoardUtilities, KnightMobilityAndPins)
{
    // A knight on a4 beside a king on e4 cannot be pinned along the rank (nothing stands beyond a4).
    const TChessboard free = PositionFromFen("8/8/8/8/n3k2R/8/8/K7 b - - 0 1");
    EXPECT_TRUE(CanBlackKnightMove(free, 0, 3));
    // The same knight with the king on a1 and a White rook on a8 along the open a-file cannot move.
    const TChessboard pinned = PositionFromFen("R7/8/8/8/n7/8/8/k5K1 b - - 0 1");
    EXPECT_FALSE(CanBlackKnightMove(pinned, 0, 3));
    // Every jump onto an own piece: no move.
    const TChessboard boxed = PositionFromFen("k7/8/8/8/8/1P6/2P5/N5K1 w - - 0 1");
    EXPECT_FALSE(CanWhiteKnightMove(boxed, 0, 0));
    EXPECT_FALSE(CanWhiteKnightMove(boxed, 1, 2)); // no knight there
}

TEST(BoardUtilities, SmallTests)
{
    const TChessboard p = PositionFromFen("6k1/8/3p4/4K3/2P5/8/8/7Q w - - 0 1");
    // Only the White king attacks d5... and the pawn c4: the king is never counted.
    EXPECT_TRUE(IsSquareAttackedByWhiteIgnoringKing(p, 3, 4));
    EXPECT_FALSE(IsSquareAttackedByWhiteIgnoringKing(p, 4, 5)); // e6: king only
    EXPECT_TRUE(IsSquareAttackedByWhiteIgnoringKing(p, 7, 7));  // h8: queen along the file
    EXPECT_TRUE(HasWhitePawnInRectangle(p, 0, 0, 2, 3));
    EXPECT_FALSE(HasWhitePawnInRectangle(p, 3, 0, 7, 7));
    EXPECT_FALSE(HasWhitePawnInRectangle(PositionFromFen("6k1/8/8/8/8/8/8/K7 w - - 0 1"), 0, 0, 7, 7));
    EXPECT_TRUE(HasBlackPawnInFileRange(p, 2, 5, 3));
    EXPECT_FALSE(HasBlackPawnInFileRange(p, 4, 0, 7));
    EXPECT_TRUE(IsWhitePawnBelowWithoutCaptures(p, 2, 4));  // c4 below c5, nothing to take
    EXPECT_FALSE(IsWhitePawnBelowWithoutCaptures(p, 3, 4)); // nothing below d5
    EXPECT_TRUE(IsQueenKnightEndingWithFreeBlackKing(PositionFromFen("6k1/8/8/8/8/8/8/K1N4Q w - - 0 1")));
    EXPECT_FALSE(IsQueenKnightEndingWithFreeBlackKing(p));
    EXPECT_TRUE(IsMoveInProblemMoveMap(p, MakeMove(Sq("h1"), Sq("h8"), 0)));
    EXPECT_TRUE(AlwaysTrue(p, 0, 1));
}

TEST(BoardUtilities, FlipTwiceRestoresTheBoard)
{
    TChessboard p = PositionFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    uint8_t before[64];
    std::memcpy(before, p.m_board, 64);
    FlipBoardColours(p);
    EXPECT_EQ(BK, p.m_board[Sq("e8")]);
    EXPECT_EQ(WK, p.m_board[Sq("e1")]);
    EXPECT_EQ(WQ, p.m_board[Sq("e2")]);
    FlipBoardColours(p);
    EXPECT_EQ(0, std::memcmp(before, p.m_board, 64));
}

TEST(BoardUtilities, FollowsPiecesFromTheFirstPly)
{
    const TChain chain("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {"a1a2", "e8d8", "h1h2", "d8e8", "a2b2", "e8d8"});
    const TChessboard& p = chain.Last();
    EXPECT_EQ(Sq("b2"), TrackPieceSquareAfterFirstPly(p, Sq("a2"))); // the rook of the first ply
    EXPECT_EQ(Sq("h2"), TrackPieceSquareAfterFirstPly(p, Sq("h1")));
    EXPECT_EQ(Sq("c3"), TrackPieceSquareAfterFirstPly(p, Sq("c3")));
    const TChain capture("4k3/8/8/8/8/8/1r6/R3K3 w - - 0 1", {"a1a2", "b2a2", "e1e2"});
    EXPECT_EQ(255, TrackPieceSquareAfterFirstPly(capture.Last(), Sq("a2")));
    EXPECT_EQ(&GetTopAncestor(p), &GetTopAncestor(GetTopAncestor(p)));
    EXPECT_EQ(nullptr, GetTopAncestor(p).m_pParent);
}

// ---- Square and line helpers ------------------------------------------------------------------------------------

TEST(SquareUtilities, KindsDistancesAndScores)
{
    uint8_t kinds[3];
    ASSERT_EQ(3, ListOtherPromotionKinds(KIND_QUEEN, kinds));
    EXPECT_EQ(KIND_BISHOP, kinds[0]);
    EXPECT_EQ(KIND_ROOK, kinds[1]);
    EXPECT_EQ(KIND_KNIGHT, kinds[2]);
    EXPECT_EQ(3, ListOtherPromotionKinds(BN, kinds)); // a piece code of either colour
    EXPECT_EQ(0, ListOtherPromotionKinds(KIND_PAWN, kinds));

    TSquareList64 list{};
    EXPECT_EQ(127, MinSquareListDistance(3, 3, list));
    EXPECT_EQ(255, MaxSquareListDistance(3, 3, list));
    list.AddUnique(Sq("e5"));
    list.AddUnique(Sq("a1"));
    EXPECT_EQ(2 + 16, MinSquareListDistance(3, 3, list)); // d4 to e5
    EXPECT_EQ(6 + 48, MaxSquareListDistance(3, 3, list)); // d4 to a1

    TMove minusOne = MakeMove(0, 1), zero = MakeMove(0, 2);
    minusOne.extra = -1;
    EXPECT_LT(CompareMoveScores(minusOne, zero), 0);
    EXPECT_GT(CompareMoveScoresUnsigned(minusOne, zero), 0);
}

TEST(SquareUtilities, BoardTests)
{
    const TChessboard p = PositionFromFen("8/8/4k3/3P4/8/8/8/K7 b - - 0 1");
    EXPECT_EQ(Sq("d5"), FindWhiteCheckingPiece(p));
    EXPECT_EQ(255, FindBlackCheckingPiece(p));
    // On the Black king's file from e2: e3..e5 toward it, e1 away from it; never beyond the edge.
    EXPECT_EQ(4, CountEmptySquaresTowardBlackKing(p, Sq("e2")));
    EXPECT_EQ(1, CountEmptySquaresTowardBlackKing(p, Sq("e7")));

    // Files b-d and ranks 1-2 around b1 and d1: c1 is the first square Black leaves alone when b-file squares are
    // covered by the rook on b8.
    const TChessboard box = PositionFromFen("1r5k/8/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(Sq("c1"), FindSquareNotAttackedByBlackNear(box, Sq("b1"), Sq("d1")));

    // The pawn path from the 6th rank: only the 7th-rank square counts; from the 7th rank: false.
    const TChessboard path = PositionFromFen("7k/r7/2P5/8/8/8/8/7K w - - 0 1");
    EXPECT_TRUE(IsWhitePawnPathAttackedByBlack(path, 2, 5));
    EXPECT_FALSE(IsWhitePawnPathAttackedByBlack(path, 2, 6));
    EXPECT_TRUE(HasBlackPawnAheadOnAdjacentFiles(PositionFromFen("7k/1p6/8/8/2P5/8/8/7K w - - 0 1"), 2, 3));
    EXPECT_FALSE(HasBlackPawnAheadOnAdjacentFiles(PositionFromFen("7k/p7/8/8/2P5/8/8/7K w - - 0 1"), 2, 3));

    TChessboard masked = p;
    masked.m_dwHeurParams = 12345;
    DropKeyFigureAndFFM(masked);
    EXPECT_EQ(12345u, masked.m_dwHeurParams);
}

// ---- Reply-ordering predicates ----------------------------------------------------------------------------------

TEST(ReplyOrderingPredicates, SurvivingChecks)
{
    struct TCase {
        const char* what;
        const char* fen;
        uint8_t plies;
        bool survives;
    } const cases[] = {
        {"stalemate counts as survival", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, true},
        {"mate does not", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 2, false},
        {"White without checks", "k7/8/8/8/8/8/8/K7 w - - 0 1", 3, true},
        {"a back-rank check mates", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, false},
        {"the only check is taken by a piece", "1r4k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, true},
        {"a capture that mates", "r5k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, false},
    };
    for (const TCase& c : cases) {
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.survives, CanBlackSurviveChecks(p, c.plies)) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(ReplyOrderingPredicates, LastMovedPieceAndPins)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* move;
        bool capturable;
    } const captures[] = {
        {"a capture never counts", "4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false},
        {"an unprotected rook next to a Black rook's file", "1r2k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},
        {"a rook out of reach", "1r2k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", false},
        {"a Black knight left hanging to a rook", "4k3/8/8/8/8/8/n7/R3K3 b - - 0 1", "a2c3", false},
        {"a Black knight on the rook's file", "4k3/8/8/8/n7/8/8/R3K3 b - - 0 1", "a4b2", false},
        {"a Black knight onto the rook's rank", "4k3/8/8/8/8/2n5/8/R3K3 b - - 0 1", "c3b1", true},
    };
    for (const TCase& c : captures) {
        const TChain chain(c.fen, {c.move});
        EXPECT_EQ(c.capturable, CanLastMovedPieceBeCaptured(chain.Last())) << c.what;
    }
    struct TPinCase {
        const char* what;
        const char* fen;
        const char* move;
        bool pins;
    } const pins[] = {
        {"a pawn between is no pin", "4k3/r7/8/8/8/8/4P3/4K3 b - - 0 1", "a7e7", false},
        {"a queen between can move along", "4k3/r7/8/8/8/8/4Q3/4K3 b - - 0 1", "a7e7", false},
        {"a knight between is pinned", "4k3/r7/8/8/8/8/4N3/4K3 b - - 0 1", "a7e7", true},
        {"a bishop on the diagonal", "4k3/8/8/8/q7/8/2B5/4K3 b - - 0 1", "a4b4", false},
        {"a knight on the diagonal", "4k3/8/8/b7/8/8/8/4K3 b - - 0 1", "a5b4", false},
    };
    for (const TPinCase& c : pins) {
        TChain chain(c.fen, {c.move});
        TChessboard p = chain.Last();
        EXPECT_EQ(c.pins, DoesLastBlackMovePinWhitePiece(p) != 0) << c.what;
    }
}

TEST(ReplyOrderingPredicates, PawnChecksAndKeyDiagonal)
{
    EXPECT_FALSE(CanWhitePawnCheckBlackKing(PositionFromFen("8/8/8/8/8/2k5/4P3/7K w - - 0 1")));
    EXPECT_TRUE(CanWhitePawnCheckBlackKing(PositionFromFen("8/8/8/4k3/8/3P4/8/7K w - - 0 1")));
    EXPECT_TRUE(CanWhitePawnCheckBlackKing(PositionFromFen("8/8/8/4k3/8/8/3P4/7K w - - 0 1")));
    EXPECT_FALSE(CanWhitePawnCheckBlackKing(PositionFromFen("8/8/8/4k3/8/3n4/3P4/7K w - - 0 1")));
    EXPECT_TRUE(CanWhitePawnCheckBlackKing(PositionFromFen("8/8/8/4k3/3n4/4P3/8/7K w - - 0 1")));
    // Pinned against its own king along the rank: the capture leaves the rank.
    EXPECT_FALSE(CanWhitePawnCheckBlackKing(PositionFromFen("8/8/8/4k3/3n4/K3P2r/8/8 w - - 0 1")));

    const uint16_t a1h8 = static_cast<uint16_t>(Sq("a1") | Sq("h8") << 8);
    EXPECT_TRUE(IsOnKeyDiagonal(Sq("d4"), a1h8));
    EXPECT_FALSE(IsOnKeyDiagonal(Sq("a8"), a1h8));
    EXPECT_FALSE(IsOnKeyDiagonal(Sq("h1"), static_cast<uint16_t>(Sq("a1") | Sq("a1") << 8))); // 7 apart on a rank
    EXPECT_TRUE(IsOnKeyDiagonal(Sq("c3"), static_cast<uint16_t>(Sq("a1") | Sq("a1") << 8)));
    EXPECT_TRUE(IsOnKeyDiagonal(Sq("c6"), static_cast<uint16_t>(Sq("a8") | Sq("h1") << 8)));
}

// ---- Line, pin and knight tests ---------------------------------------------------------------------------------

TEST(LineTests, KnightsNearTheBlackKing)
{
    struct TCase {
        const char* what;
        const char* fen;
        bool near;
    } const cases[] = {
        {"no White knight", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"three files and three ranks away", "8/8/8/4k3/8/8/8/1N2K3 w - - 0 1", false},
        {"three files and two ranks: the square two files and one rank toward the king", "8/8/8/4k3/8/1N6/8/4K3 w - - 0 1",
         true},
        {"that square also covered by a bishop", "8/8/8/4k3/8/1N6/8/B3K3 w - - 0 1", false},
        {"a-file knight on the king's file needs the b-file square", "k7/8/8/N7/8/8/8/4K3 w - - 0 1", true},
        {"a promoted third knight far away", "8/8/8/4k3/8/1N6/8/N3K2N w - - 0 1", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.near, AreWhiteKnightsNearBlackKing(PositionFromFen(c.fen))) << c.what;
}

TEST(LineTests, PinsAndLines)
{
    // A piece on the Black king's own rank is never returned.
    const TChessboard rank = PositionFromFen("8/8/8/8/1k1nR2r/8/8/4K3 w - - 0 1");
    EXPECT_EQ(0, FindPinnedBlackPieceOnRank(rank, Sq("f4"))); // along the king's own rank: never
    const TChessboard diagonal = PositionFromFen("7k/8/5n2/8/3B4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(Sq("f6"), FindPinnedBlackPieceOnRank(diagonal, Sq("a6")));
    EXPECT_EQ(Sq("f6"), FindBlackPiecePinnedBy(diagonal, Sq("d4")));
    EXPECT_TRUE(IsBlackPiecePinnedBy(diagonal, Sq("d4")));
    const TChessboard shielded = PositionFromFen("7k/8/5n2/4P3/3B4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(0, FindPinnedBlackPieceOnRank(shielded, Sq("a6")));
    EXPECT_EQ(0, FindBlackPiecePinnedBy(shielded, Sq("d4")));
    EXPECT_EQ(0, FindBlackPiecePinnedBy(PositionFromFen("7k/8/5b2/8/3B4/8/8/4K3 w - - 0 1"), Sq("d4")));

    // A rook pinned along the king's file steps along the file only.
    const TChessboard file = PositionFromFen("4k3/4r3/8/8/8/8/8/4R1K1 b - - 0 1");
    EXPECT_TRUE(CanBlackPieceStepOrthogonally(file, 4, 6));
    const TChessboard cross = PositionFromFen("4k3/4r3/4p3/8/8/8/8/4R1K1 b - - 0 1");
    EXPECT_FALSE(CanBlackPieceStepOrthogonally(PositionFromFen("k7/1b6/8/8/8/8/8/6KB b - - 0 1"), 1, 6));
    EXPECT_TRUE(CanBlackPieceStepOrthogonally(cross, 4, 6)); // shielded by its own pawn, the rook steps aside

    EXPECT_FALSE(CanLineBeOpened(PositionFromFen("4k3/8/8/8/8/8/1N1P4/R3K3 w - - 0 1"), 0, 1, 7, 1)); // two
    EXPECT_TRUE(CanLineBeOpened(PositionFromFen("4k3/8/8/8/8/8/3P4/R3K3 w - - 0 1"), 0, 1, 7, 1));
    EXPECT_FALSE(CanLineBeOpened(PositionFromFen("4k3/8/8/8/8/3p4/3P4/R3K3 w - - 0 1"), 0, 1, 7, 1));
    EXPECT_TRUE(CanLineBeOpened(PositionFromFen("4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1"), 0, 1, 7, 1));
    EXPECT_FALSE(CanLineBeOpened(PositionFromFen("4k3/8/8/8/8/4p3/3n4/R3K3 w - - 0 1"), 0, 1, 7, 1));

    const TChessboard board = PositionFromFen("4k3/8/8/8/8/8/1P6/K7 w - - 0 1");
    EXPECT_TRUE(IsDiagonalFreeUpRight(board.m_board, 2, 2, 3));
    EXPECT_FALSE(IsDiagonalFreeDownLeft(board.m_board, 2, 2, 1)); // b2 holds the pawn
    EXPECT_FALSE(IsDiagonalFreeUpLeft(board.m_board, 2, 2, 3));   // off the board after a5
    EXPECT_FALSE(IsDiagonalFreeDownRight(board.m_board, 2, 2, 0));
    EXPECT_TRUE(IsDiagonalFreeDownRight(board.m_board, 2, 2, 2));
}

TEST(LineTests, LastMoveAttacksTheQueen)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* move;
        bool attacks;
    } const cases[] = {
        {"the knight lands on c6", "3qk3/8/8/8/1N6/8/8/4K3 w - - 0 1", "b4c6", true},
        {"the knight lands elsewhere", "3qk3/8/8/8/1N6/8/8/4K3 w - - 0 1", "b4a6", false},
        {"the bishop uncovers the rook", "3qk3/8/8/8/3B4/8/8/3RK3 w - - 0 1", "d4a7", true},
        {"a pawn still shields the queen", "3qk3/8/3p4/8/3B4/8/8/3RK3 w - - 0 1", "d4a7", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.attacks, DoesLastMoveAttackBlackQueen(TChain(c.fen, {c.move}).Last())) << c.what;
}

// ---- Black pieces with a safe move --------------------------------------------------------------------------------

namespace {

// A brute-force mate in one through the replay move maker, standing in for the searches' test.
bool MateInOneByMaking(TChessboard& position)
{
    for (const TMove& m : WithoutCastling(position, AllMoves(position))) {
        if (!IsLegalByMaking(position, m))
            continue;
        TChessboard child = position;
        child.m_pParent = &position;
        TMove made = m;
        child.MakeWhiteMoveForReplay(&made);
        if (child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank)
            && OracleNames(child, AllMoves(child)).empty())
            return true;
    }
    return false;
}

} // namespace

TEST(BlackMobility, PiecesAndOfficersWithSafeMoves)
{
    const TSearchHooks saved = SearchHooks;
    SearchHooks.m_pfnHasWhiteMateInOne = &MateInOneByMaking;
    struct TCase {
        const char* what;
        const char* fen;
        uint8_t pieces, officers;
    } const cases[] = {
        {"king and rook both free", "r6k/8/8/8/8/8/8/K5Q1 b - - 0 1", 2, 1},
        {"the same with White to move (White passes)", "r6k/8/8/8/8/8/8/K5Q1 w - - 0 1", 2, 1},
        {"the king boxed in, the rook free", "6rk/6pp/8/8/8/8/8/K5QR b - - 0 1", 1, 1},
        {"a knight pinned on the long diagonal", "k7/8/8/3n4/8/3n4/8/K6Q b - - 0 1", 2, 1},
        {"two free knights, all counted", "k7/8/8/3n4/8/3n4/7Q/K7 b - - 0 1", 2, 2},
        {"a lone king", "k7/8/8/8/8/8/7Q/K7 b - - 0 1", 1, 0},
    };
    for (const TCase& c : cases) {
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.officers != 0, HasMobileBlackMinorOrMajorPiece(p)) << c.what;
        EXPECT_EQ(c.pieces, CountBlackPiecesWithSafeMove(p)) << c.what;
        EXPECT_EQ(c.officers, CountBlackOfficersWithSafeMove(p)) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
    SearchHooks = saved;
}

TEST(PawnPromotionRaces, BlackPromotionGain)
{
    struct TCase {
        const char* what;
        const char* fen;
        uint8_t gain;
    } const cases[] = {
        {"b2 takes the rook on a1", "4k3/8/8/8/8/8/1p6/R5K1 b - - 0 1", 13},
        {"a plain promotion", "4k3/8/8/8/8/8/1p6/7K b - - 0 1", 8},
        {"the promotion square is covered", "4k3/8/8/8/8/7K/1p6/7R b - - 0 1", 0},
        {"next to the White king, unguarded", "4k3/8/8/8/8/8/1p6/2K5 b - - 0 1", 0},
        {"next to the White king, guarded", "4k3/8/8/8/8/3b4/1p6/2K5 b - - 0 1", 8},
        {"the pawn pinned on its file", "1k6/8/8/8/8/8/1p6/NR3K2 b - - 0 1", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.gain, GetBlackPromotionGain(PositionFromFen(c.fen))) << c.what;
    EXPECT_EQ(2, CountBlackPawnsOnLowRanks(PositionFromFen("4k3/8/8/8/5p2/2p5/1p6/7K b - - 0 1"), 2));
}

TEST(BlackReplyEscapes, MateAfterRepliesAndPasses)
{
    const TSearchHooks saved = SearchHooks;
    SearchHooks.m_pfnHasWhiteMateInOne = &MateInOneByMaking;
    struct TCase {
        const char* what;
        const char* fen;
        uint8_t allowMate;
    } const cases[] = {
        {"mated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 2},
        {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
        {"the king's only step runs into the back-rank mate", "6k1/6pp/8/8/8/8/8/R4RK1 b - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        TMove out{};
        EXPECT_EQ(c.allowMate, DoAllBlackRepliesAllowMateInThree(p, &out)) << c.what;
        EXPECT_EQ(c.allowMate, DoAllBlackRepliesAllowMateInThreeOrChecks(p, &out)) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
    TChessboard backRank = PositionFromFen("6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1");
    EXPECT_TRUE(HasWhiteMateInOneAfterPass(backRank));
    TChessboard luft = PositionFromFen("6k1/6pp/8/8/8/8/8/R5K1 b - - 0 1");
    EXPECT_FALSE(HasWhiteMateInOneAfterPass(luft));
    EXPECT_TRUE(HasBlackPieceSafeMoveOnSquare(luft, Sq("g8")));
    TChessboard boxed = PositionFromFen("6k1/6pp/8/8/8/8/8/R4RK1 b - - 0 1");
    EXPECT_FALSE(HasBlackPieceSafeMoveOnSquare(boxed, Sq("g8"))); // only Kh8, then Ra8 mates
    EXPECT_TRUE(HasBlackPieceSafeMoveOnSquare(boxed, Sq("h7")));
    EXPECT_FALSE(DoAllBlackRepliesHangHeavyPiece(boxed));
    EXPECT_FALSE(DoAllBlackRepliesLoseHeavyPieceOrMate(boxed));
    // The king cannot move; every rook move lands on a square no other Black piece guards.
    TChessboard rook = PositionFromFen("k7/P7/1K6/8/8/8/8/1r2R3 b - - 0 1");
    EXPECT_TRUE(DoAllBlackRepliesHangHeavyPiece(rook));
    TChessboard guarded = PositionFromFen("k7/P7/1K6/8/8/8/2n5/1r2R3 b - - 0 1");
    EXPECT_FALSE(DoAllBlackRepliesHangHeavyPiece(guarded)); // the knight moves too
    SearchHooks = saved;
}


TEST(BoardUtilities, ShortMateAfterRelocatingPiece)
{
    const TSearchHooks saved = SearchHooks;
    SearchHooks.m_pfnHasWhiteMateInOne = &MateInOneByMaking;
    TChessboard p = PositionFromFen("6k1/5ppp/8/8/8/8/5N2/1R4K1 w - - 0 1", {1, 1});
    const TChessboard before = p;
    EXPECT_TRUE(HasShortMateAfterRelocatingPiece(p, 1, 0, 0, 0));   // Ra1, then Ra8 mates
    EXPECT_FALSE(HasShortMateAfterRelocatingPiece(p, 1, 0, 7, 2)); // Rh3: the 8th rank is out of reach
    EXPECT_FALSE(HasShortMateAfterRelocatingPiece(p, 1, 0, 1, 7));  // Rb8 gives check: refused
    EXPECT_TRUE(HasShortMateAfterRelocatingPiece(p, 5, 1, 5, 1)); // nothing moved: Rb8 mates at once
    EXPECT_UNCHANGED(p, before);
    SearchHooks = saved;
}
