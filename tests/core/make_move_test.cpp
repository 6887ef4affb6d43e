#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "common/test_position.h"

namespace {

enum TVariant { SEARCH, CHECKED, REPLAY };

// A root position that owns a search context (so castling compares with it) and a line of moves played on it
// by copy-make. Not copyable: the root's address is the context's root.
class TLine {
public:
    explicit TLine(const TChessboard& root) : m_root(root)
    {
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
        m_pTop = &m_root;
    }
    TLine(const char* fen, int pliesLeft) : TLine(PositionFromFen(fen, {pliesLeft})) {}
    ~TLine() { FreeSearchContext(&m_root); }
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;

    TChessboard& Root() { return m_root; }
    void Rewind() { m_pTop = &m_root; }
    TChessboard& Top() { return *m_pTop; }
    TChessboard& Last() { return *m_pLast; } // the copy of the last call, made or refused
    TSearchState& State() { return m_root.m_pSearchContext->m_state; }
    // The top position copied into its next slot with the parent link set (copy-make's first step).
    TChessboard* CopyTopToNextSlot()
    {
        TChessboard* child = ChildSlot(*m_pTop);
        *child = *m_pTop;
        child->m_pParent = m_pTop;
        return child;
    }

    // Plays the move for the side to move on a copy of the top position; a made move (result not 0 or 255)
    // becomes the new top. The move as the make-move routine left it is kept in m_move.
    uint8_t Play(TMove move, TVariant variant = SEARCH, bool legalityKnown = false)
    {
        TChessboard* child = CopyTopToNextSlot();
        m_move = move;
        uint8_t result;
        if (m_pTop->IsWhiteToMove())
            result = variant == SEARCH    ? child->MakeWhiteMove(&m_move)
                     : variant == CHECKED ? child->MakeWhiteMoveChecked(&m_move)
                                          : child->MakeWhiteMoveForReplay(&m_move);
        else
            result = variant == SEARCH    ? child->MakeBlackMove(&m_move, legalityKnown)
                     : variant == CHECKED ? child->MakeBlackMoveChecked(&m_move, legalityKnown)
                                          : child->MakeBlackMoveForReplay(&m_move, legalityKnown);
        m_pLast = child;
        if (result == 1)
            m_pTop = child;
        return result;
    }
    uint8_t Play(const char* from, const char* to, uint8_t kind = 0, TVariant variant = SEARCH)
    {
        return Play(MakeMove(Sq(from), Sq(to), kind), variant);
    }

    TMove m_move{};

private:
    TChessboard m_root;
    TChessboard* m_pTop;
    TChessboard* m_pLast = nullptr;
};

// The derived fields of a made position agree with a rebuild from its board.
std::string CompareWithRecount(const TChessboard& p)
{
    TChessboard rebuilt = p;
    if (!rebuilt.RecountPosition(false))
        return "not playable";
    if (p.m_chWhiteKingChecker != rebuilt.m_chWhiteKingChecker || p.m_chBlackKingChecker != rebuilt.m_chBlackKingChecker)
        return "checker " + std::to_string(p.m_chWhiteKingChecker) + "/" + std::to_string(p.m_chBlackKingChecker) +
               " expected " + std::to_string(rebuilt.m_chWhiteKingChecker) + "/" +
               std::to_string(rebuilt.m_chBlackKingChecker);
    if (std::memcmp(p.m_byPieceCount, rebuilt.m_byPieceCount, sizeof p.m_byPieceCount) != 0)
        return "counters";
    if (p.WhiteKingSquare() != rebuilt.WhiteKingSquare() || p.BlackKingSquare() != rebuilt.BlackKingSquare())
        return "king squares";
    if ((p.m_wStateFlags & SF_BLACK_KING_EDGE) != (rebuilt.m_wStateFlags & SF_BLACK_KING_EDGE))
        return "edge distance";
    if (p.m_bPieceSquaresValid) {
        auto listed = [&](const uint8_t* squares, int count, uint8_t code) {
            for (int i = 0; i < count; ++i)
                if (squares[i] >= 64 || p.m_board[squares[i]] != code)
                    return false;
            return count < 2 || squares[0] != squares[1];
        };
        if (!listed(p.m_byWhiteRookSquares, std::min<int>(p.m_byPieceCount[PC_WHITE_ROOKS], 2), WR) ||
            !listed(p.m_byWhiteBishopSquares, std::min<int>(p.m_byPieceCount[PC_WHITE_BISHOPS], 2), WB) ||
            !listed(p.m_byWhiteKnightSquares, std::min<int>(p.m_byPieceCount[PC_WHITE_KNIGHTS], 2), WN) ||
            !listed(&p.m_byWhiteQueenSquare, std::min<int>(p.m_byPieceCount[PC_WHITE_QUEENS], 1), WQ) ||
            p.m_byPieceCount[PC_WHITE_QUEENS] > 1 || p.m_byPieceCount[PC_WHITE_ROOKS] > 2 ||
            p.m_byPieceCount[PC_WHITE_KNIGHTS] > 2 || p.m_byPieceCount[PC_WHITE_BISHOPS] > 2)
            return "piece squares";
    }
    return "";
}

// Legal move count to the given depth, every made position checked against a rebuild of its fields.
uint64_t Perft(TChessboard& position, int depth, TVariant variant, std::string& failure)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(moves);
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard* child = ChildSlot(position);
        *child = position;
        child->m_pParent = &position;
        TMove move = moves[i];
        uint8_t result;
        if (position.IsWhiteToMove())
            result = variant == REPLAY ? child->MakeWhiteMoveForReplay(&move) : child->MakeWhiteMove(&move);
        else
            result = variant == REPLAY ? child->MakeBlackMoveForReplay(&move, false) : child->MakeBlackMove(&move, false);
        if (result == 0)
            continue;
        if (failure.empty()) {
            std::string difference = CompareWithRecount(*child);
            if (!difference.empty())
                failure = difference + " after " + std::to_string(move.from) + "-" + std::to_string(move.to) +
                          " in " + position.GetFEN(true);
        }
        total += depth == 1 ? 1 : Perft(*child, depth - 1, variant, failure);
    }
    return total;
}

} // namespace

// Published move counts of standard test positions; they exercise castling (with the rights taken from the root
// and the chain), en passant (including the pinned capture along the rank), promotions and checks.
TEST(MakeMovePerft, PublishedCountsWithConsistentFields)
{
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        uint64_t nodes;
    };
    const Case cases[] = {
        {"initial position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 4, 197281},
        {"kiwipete (castling both sides)", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 3, 97862},
        {"rank-pinned en passant", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", 5, 674624},
        {"promotions and black castling", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", 3, 9467},
        {"promotion with check", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", 3, 62379},
    };
    for (const Case& c : cases)
        for (TVariant variant : {SEARCH, REPLAY}) {
            TLine line(c.fen, 11);
            std::string failure;
            EXPECT_EQ(Perft(line.Root(), c.depth, variant, failure), c.nodes) << c.name << " variant " << variant;
            EXPECT_EQ(failure, "") << c.name;
        }
}

// ---- Castling --------------------------------------------------------------------------------------------------

TEST(MakeMoveCastling, RookFollowsTheKing)
{
    TLine line(MakePosition({{"e1", WK}, {"h1", WR}, {"a1", WR}, {"e8", BK}, {"a8", BR}, {"h8", BR}}, 5));
    ASSERT_EQ(line.Play("e1", "g1"), 1);
    TChessboard& white = line.Top();
    EXPECT_EQ(white.m_board[Sq("f1")], WR);
    EXPECT_EQ(white.m_board[Sq("h1")], EMPTY);
    EXPECT_EQ(white.m_board[Sq("g1")], WK);
    EXPECT_EQ(white.WhiteKingSquare(), Sq("g1"));
    EXPECT_TRUE((white.m_byWhiteRookSquares[0] == Sq("f1") && white.m_byWhiteRookSquares[1] == Sq("a1")) ||
                (white.m_byWhiteRookSquares[1] == Sq("f1") && white.m_byWhiteRookSquares[0] == Sq("a1")));

    ASSERT_EQ(line.Play("e8", "c8"), 1);
    TChessboard& black = line.Top();
    EXPECT_EQ(black.m_board[Sq("d8")], BR);
    EXPECT_EQ(black.m_board[Sq("a8")], EMPTY);
    EXPECT_EQ(black.BlackKingSquare(), Sq("c8"));
    EXPECT_EQ(CompareWithRecount(black), "");
}

TEST(MakeMoveCastling, RookThatMovedAndCameBackForbidsIt)
{
    TLine line(MakePosition({{"e1", WK}, {"h1", WR}, {"e8", BK}, {"h8", BR}, {"a7", BP}, {"h7", BP}}, 9));
    ASSERT_EQ(line.Play("h1", "h2"), 1);
    ASSERT_EQ(line.Play("h8", "g8"), 1);
    ASSERT_EQ(line.Play("h2", "h1"), 1);
    ASSERT_EQ(line.Play("g8", "h8"), 1);
    EXPECT_EQ(line.Play("e1", "g1"), 0);
    ASSERT_EQ(line.Play("e1", "f1"), 1);
    EXPECT_EQ(line.Play("e8", "g8"), 0);
}

TEST(MakeMoveCastling, KingThatMovedAndCameBackIsNotOfferedCastling)
{
    TLine line(MakePosition({{"e1", WK}, {"h1", WR}, {"e8", BK}, {"a7", BP}}, 9));
    ASSERT_EQ(line.Play("e1", "f1"), 1);
    ASSERT_EQ(line.Play("a7", "a6"), 1);
    ASSERT_EQ(line.Play("f1", "e1"), 1);
    ASSERT_EQ(line.Play("a6", "a5"), 1);
    TMove moves[16];
    uint8_t count = line.Top().GenerateWhiteKingMoves(4, 0, moves);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(moves[i].to, Sq("g1"));
}

TEST(MakeMoveCastling, AttackedSquaresAndForeignRootCornerRefuse)
{
    // f1 attacked: the generator does not offer it; g1 attacked: the make-move refuses the king's destination.
    TLine overF1(MakePosition({{"e1", WK}, {"h1", WR}, {"e8", BK}, {"f8", BR}}, 5));
    TMove moves[16];
    uint8_t count = overF1.Root().GenerateWhiteKingMoves(4, 0, moves);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(moves[i].to, Sq("g1"));
    TLine intoG1(MakePosition({{"e1", WK}, {"h1", WR}, {"e8", BK}, {"g8", BR}}, 5));
    EXPECT_EQ(intoG1.Play("e1", "g1"), 0);

    // The root of the search had no rook on h1 (the rook arrived on the path): refused.
    TLine line(MakePosition({{"e1", WK}, {"h2", WR}, {"e8", BK}, {"a7", BP}}, 5));
    ASSERT_EQ(line.Play("h2", "h1"), 1);
    ASSERT_EQ(line.Play("a7", "a6"), 1);
    EXPECT_EQ(line.Play("e1", "g1"), 0);
}

TEST(MakeMoveCastling, CastlingRookGivesCheck)
{
    TLine line(MakePosition({{"e1", WK}, {"h1", WR}, {"f5", BK}}, 5));
    ASSERT_EQ(line.Play("e1", "g1"), 1);
    EXPECT_EQ(line.Top().m_chBlackKingChecker, Sq("f1"));
}

// ---- En passant --------------------------------------------------------------------------------------------------

TEST(MakeMoveEnPassant, FlagInLastMoveAndCallersMove)
{
    TLine line(MakePosition({{"e1", WK}, {"e5", WP}, {"h8", BK}, {"d7", BP}}, 6));
    ASSERT_EQ(line.Play("d7", "d5"), 1);
    EXPECT_EQ(line.m_move.extra, 0);
    TMove capture = MakeMove(Sq("e5"), Sq("d6"));
    capture.extra = 99; // a score left by the ordering is overwritten
    ASSERT_EQ(line.Play(capture), 1);
    TChessboard& p = line.Top();
    EXPECT_EQ(line.m_move.extra, 1);
    EXPECT_EQ(p.m_lastMove.extra, 1);
    EXPECT_EQ(p.m_board[Sq("d5")], EMPTY);
    EXPECT_EQ(p.m_board[Sq("d6")], WP);
    EXPECT_EQ(p.m_byPieceCount[PC_BLACK_PAWNS], 0);
    EXPECT_EQ((p.m_byRestrictionMode >> 4) & 3, 1);
    EXPECT_EQ(line.State().m_byCapturedBlackPieces[0], BP);
    EXPECT_EQ(line.State().m_byCapturedBlackSquares[0], Sq("d5"));
    EXPECT_EQ(CompareWithRecount(p), "");
}

TEST(MakeMoveEnPassant, ExposureAlongTheRankIsRefusedButFlagWritten)
{
    // White: king a5, pawn d5, Black rook h5; e7-e5, then d5xe6 uncovers the rook.
    TLine white(MakePosition({{"a5", WK}, {"d5", WP}, {"h5", BR}, {"h8", BK}, {"e7", BP}}, 6));
    ASSERT_EQ(white.Play("e7", "e5"), 1);
    EXPECT_EQ(white.Play("d5", "e6"), 0);
    EXPECT_EQ(white.m_move.extra, 1);
    EXPECT_EQ(white.Play("d5", "d6"), 1); // the plain advance keeps the e5 pawn on the rank

    // Black: king a4, pawn d4, White rook h4; e2-e4, then d4xe3 uncovers the rook.
    TLine black(MakePosition({{"a4", BK}, {"d4", BP}, {"h4", WR}, {"h1", WK}, {"e2", WP}}, 7));
    ASSERT_EQ(black.Play("e2", "e4"), 1);
    EXPECT_EQ(black.Play("d4", "e3"), 0);
    EXPECT_EQ(black.m_move.extra, 1);
}

TEST(MakeMoveEnPassant, BlackCaptureKeepsTheBooks)
{
    // (The White rook keeps White's mating material: a bare White king would end the line with 255.)
    TLine line(MakePosition({{"a1", WK}, {"b1", WR}, {"e2", WP}, {"h8", BK}, {"d4", BP}}, 7));
    ASSERT_EQ(line.Play("e2", "e4"), 1);
    ASSERT_EQ(line.Play("d4", "e3"), 1);
    TChessboard& p = line.Top();
    EXPECT_EQ(p.m_board[Sq("e4")], EMPTY);
    EXPECT_EQ(p.m_lastMove.extra, 1);
    EXPECT_EQ(p.m_byPieceCount[PC_WHITE_PAWNS], 0);
    EXPECT_EQ((p.m_byRestrictionMode >> 2) & 3, 1);
    EXPECT_EQ(line.State().m_byCapturedWhitePieces[0], WP);
    EXPECT_EQ(line.State().m_byCapturedWhiteSquares[0], Sq("e4"));
}

TEST(MakeMoveEnPassant, DiscoveredCheckThroughBothVacatedSquares)
{
    // Black king a5, White rook h5: d5 and e5 both leave the fifth rank; one checker, not a double check.
    TLine line(MakePosition({{"e1", WK}, {"e5", WP}, {"h5", WR}, {"a5", BK}, {"d7", BP}}, 6));
    ASSERT_EQ(line.Play("d7", "d5"), 1);
    ASSERT_EQ(line.Play("e5", "d6"), 1);
    EXPECT_EQ(line.Top().m_chBlackKingChecker, Sq("h5"));
}

// ---- Promotions --------------------------------------------------------------------------------------------------

TEST(MakeMovePromotion, CountersAndPieceSquares)
{
    // b7xc8=N takes a rook and checks the king on e7 (the Black pawn keeps the knight's capture worth making).
    TLine line(MakePosition({{"a1", WK}, {"b7", WP}, {"c8", BR}, {"e7", BK}, {"h7", BP}}, 5));
    ASSERT_EQ(line.Play("b7", "c8", KIND_KNIGHT), 1);
    TChessboard& p = line.Top();
    EXPECT_EQ(p.m_board[Sq("c8")], WN);
    EXPECT_EQ(p.m_byPieceCount[PC_WHITE_PAWNS], 0);
    EXPECT_EQ(p.m_byPieceCount[PC_WHITE_KNIGHTS], 1);
    EXPECT_EQ(p.m_byPieceCount[PC_BLACK_ROOKS], 0);
    EXPECT_EQ(p.m_byWhiteKnightSquares[0], Sq("c8"));
    EXPECT_EQ(p.m_chBlackKingChecker, Sq("c8"));
    EXPECT_EQ(p.m_wStateFlags & SF_WHITE_QUEEN_PROMOTED, 0);
    EXPECT_EQ(CompareWithRecount(p), "");

    TLine queen(MakePosition({{"a1", WK}, {"b7", WP}, {"h7", BK}}, 5));
    ASSERT_EQ(queen.Play("b7", "b8", KIND_QUEEN), 1);
    EXPECT_EQ(queen.Top().m_byWhiteQueenSquare, Sq("b8"));
    EXPECT_NE(queen.Top().m_wStateFlags & SF_WHITE_QUEEN_PROMOTED, 0);
    EXPECT_EQ(queen.Top().m_chBlackKingChecker, -1);
}

TEST(MakeMovePromotion, ValidFlagClearedBeyondCapacity)
{
    struct Case {
        const char* name;
        uint8_t extra[2]; // code on a2 and on h2 (0 none)
        uint8_t kind;
        bool valid;
    };
    const Case cases[] = {
        {"second queen", {WQ, 0}, KIND_QUEEN, false},
        {"third rook", {WR, WR}, KIND_ROOK, false},
        {"third knight", {WN, WN}, KIND_KNIGHT, false},
        {"second rook", {WR, 0}, KIND_ROOK, true},
        {"second bishop on the other colour (a2 light, b8 dark)", {WB, 0}, KIND_BISHOP, true},
        {"second bishop on the same colour (h2 dark, b8 dark)", {0, WB}, KIND_BISHOP, false},
    };
    for (const Case& c : cases) {
        TChessboard root = MakePosition({{"e1", WK}, {"b7", WP}, {"g5", BK}}, 5);
        if (c.extra[0])
            root.PutPiece(Sq("a2"), c.extra[0]);
        if (c.extra[1])
            root.PutPiece(Sq("h2"), c.extra[1]);
        root.RecountPosition(false);
        ASSERT_EQ(root.m_bPieceSquaresValid, 1) << c.name;
        TLine line(root);
        ASSERT_EQ(line.Play("b7", "b8", c.kind), 1) << c.name;
        EXPECT_EQ(line.Top().m_bPieceSquaresValid, c.valid ? 1 : 0) << c.name;
        EXPECT_EQ(CompareWithRecount(line.Top()), "") << c.name;
    }
}

TEST(MakeMovePromotion, BlackPromotionCountsUpToThree)
{
    TLine line(MakePosition({{"h8", WK}, {"a2", BP}, {"b2", BP}, {"c2", BP}, {"d2", BP}, {"a7", WP}, {"e4", BK}}, 10));
    const char* from[] = {"a2", "b2", "c2", "d2"};
    const char* to[] = {"a1", "b1", "c1", "d1"};
    const int expected[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(line.Play(from[i], to[i], KIND_KNIGHT), 1) << i;
        EXPECT_EQ(line.Top().m_board[Sq(to[i])], BN);
        EXPECT_EQ(line.Top().m_wStateFlags & SF_BLACK_PROMOTIONS, expected[i]);
        EXPECT_EQ(CompareWithRecount(line.Top()), "");
        if (i < 3) {
            ASSERT_EQ(line.Play(i % 2 ? "g8" : "h8", i % 2 ? "h8" : "g8"), 1);
        }
    }
}

// ---- Captures ----------------------------------------------------------------------------------------------------

TEST(MakeMoveCapture, LogFillsThreeEntriesThenStops)
{
    TLine line(MakePosition({{"a1", WK}, {"a2", WR}, {"h8", BK}, {"a4", BP}, {"a5", BN}, {"a6", BB}, {"a7", BR}}, 9));
    const char* targets[] = {"a4", "a5", "a6", "a7"};
    const uint8_t pieces[] = {BP, BN, BB, BR};
    const char* from = "a2";
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(line.Play(from, targets[i]), 1) << i;
        from = targets[i];
        int logged = (line.Top().m_byRestrictionMode >> 4) & 3;
        EXPECT_EQ(logged, std::min(i + 1, 3));
        if (i < 3) {
            EXPECT_EQ(line.State().m_byCapturedBlackPieces[i], pieces[i]);
            EXPECT_EQ(line.State().m_byCapturedBlackSquares[i], Sq(targets[i]));
            ASSERT_EQ(line.Play(i % 2 ? "g8" : "h8", i % 2 ? "h8" : "g8"), 1);
        }
    }
    EXPECT_EQ(line.State().m_byCapturedBlackPieces[2], BB); // the fourth capture is not logged
    EXPECT_EQ(CompareWithRecount(line.Top()), "");
}

TEST(MakeMoveCapture, BlackTakesTheListedRook)
{
    TLine line(MakePosition({{"a1", WR}, {"h1", WR}, {"e3", WK}, {"a8", BR}, {"g8", BK}}, 6));
    ASSERT_EQ(line.Root().m_byWhiteRookSquares[0], Sq("a1"));
    ASSERT_EQ(line.Play("a8", "a1"), 1);
    TChessboard& p = line.Top();
    EXPECT_EQ(p.m_byPieceCount[PC_WHITE_ROOKS], 1);
    EXPECT_EQ(p.m_byWhiteRookSquares[0], Sq("h1"));
    EXPECT_EQ(line.State().m_byCapturedWhitePieces[0], WR);
    EXPECT_EQ(CompareWithRecount(p), "");
}

TEST(MakeMoveCapture, TakingAPromotedPieceLowersThePromotionCount)
{
    TLine line(MakePosition({{"h1", WK}, {"c1", WR}, {"b2", BP}, {"e4", BK}}, 8));
    ASSERT_EQ(line.Play("b2", "b1", KIND_QUEEN), 1);
    ASSERT_EQ(line.Top().m_wStateFlags & SF_BLACK_PROMOTIONS, 1);
    EXPECT_TRUE(line.Top().IsPromotedBlackPiece(Sq("b1")));
    EXPECT_FALSE(line.Top().IsPromotedBlackPiece(Sq("e4")));
    ASSERT_EQ(line.Play("c1", "b1"), 1);
    EXPECT_EQ(line.Top().m_wStateFlags & SF_BLACK_PROMOTIONS, 0);
}

// The walk follows a promoted piece back over its own moves and over other promotions and captures, and tells
// an original piece apart also once no promoted piece is left.
TEST(MakeMoveCapture, PromotedPieceFollowedThroughTheLine)
{
    TLine line(MakePosition({{"a8", WK}, {"c1", WR}, {"b2", BP}, {"f2", BP}, {"e5", BK}, {"h5", BN}}, 8));
    ASSERT_EQ(line.Play("b2", "b1", KIND_KNIGHT), 1);
    ASSERT_EQ(line.Play("a8", "a7"), 1);
    ASSERT_EQ(line.Play("b1", "d2"), 1);
    ASSERT_EQ(line.Play("a7", "a8"), 1);
    ASSERT_EQ(line.Play("f2", "f1", KIND_KNIGHT), 1);
    ASSERT_EQ(line.Top().m_wStateFlags & SF_BLACK_PROMOTIONS, 2);
    ASSERT_EQ(line.Play("c1", "f1"), 1);
    ASSERT_EQ(line.Top().m_wStateFlags & SF_BLACK_PROMOTIONS, 1);
    EXPECT_TRUE(line.Top().IsPromotedBlackPiece(Sq("d2")));
    EXPECT_FALSE(line.Top().IsPromotedBlackPiece(Sq("h5")));
    EXPECT_FALSE(line.Top().IsPromotedBlackPiece(Sq("e5")));
    ASSERT_EQ(line.Play("d2", "f3"), 1);
    EXPECT_TRUE(line.Top().IsPromotedBlackPiece(Sq("f3")));
    ASSERT_EQ(line.Play("f1", "f3"), 1);
    EXPECT_EQ(line.Top().m_wStateFlags & SF_BLACK_PROMOTIONS, 0);
    EXPECT_FALSE(line.Top().IsPromotedBlackPiece(Sq("h5")));
}

TEST(MakeMoveCapture, HopelessMaterialRefusedOnlyByTheSearchForm)
{
    // White king and bishop take Black's last piece.
    TChessboard root = MakePosition({{"a1", WK}, {"c1", WB}, {"h6", BN}, {"h8", BK}}, 5);
    TLine search(root);
    EXPECT_EQ(search.Play("c1", "h6"), 0);
    TLine checked(root);
    ASSERT_EQ(checked.Play("c1", "h6", 0, CHECKED), 1);
    EXPECT_NE(checked.Top().m_shSetupFlags & SETUP_BLACK_BARE_KING, 0);

    // Two bishops of opposite colours: made, and the bare-king flag is set.
    TLine two(MakePosition({{"a1", WK}, {"c1", WB}, {"c2", WB}, {"h6", BN}, {"h8", BK}}, 5));
    ASSERT_EQ(two.Play("c1", "h6"), 1);
    EXPECT_NE(two.Top().m_shSetupFlags & SETUP_BLACK_BARE_KING, 0);
}

TEST(MakeMoveCapture, KnightsOnlyKeepOnlyTheMatingCapture)
{
    // Two knights against a lone king after the capture: only a check on the edge without flight is kept.
    TLine kept(MakePosition({{"g6", WK}, {"e5", WN}, {"h6", WN}, {"f7", BB}, {"h8", BK}}, 5));
    EXPECT_EQ(kept.Play("e5", "f7"), 1); // Nxf7+: g8 covered by the knight, g7 and h7 by the king
    EXPECT_EQ(kept.Top().m_chBlackKingChecker, Sq("f7"));
    TLine refused(MakePosition({{"g6", WK}, {"e5", WN}, {"h6", WN}, {"d7", BB}, {"h8", BK}}, 5));
    EXPECT_EQ(refused.Play("e5", "d7"), 0);
    TLine checked(MakePosition({{"g6", WK}, {"e5", WN}, {"h6", WN}, {"d7", BB}, {"h8", BK}}, 5));
    EXPECT_EQ(checked.Play("e5", "d7", 0, CHECKED), 1);
}

// ---- Own king left in check ------------------------------------------------------------------------------------

TEST(MakeMoveLegality, MovesLeavingTheKingAttackedAreRefused)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        uint8_t expected;
    };
    // White king e1, knight e2 pinned by the rook on e8, bishop d2 pinned by the bishop on a5; Black king h8.
    const Case white[] = {
        {"pinned knight leaves the file", "e2", "c3", 0},
        {"pinned bishop along its pin line", "d2", "b4", 1},
        {"pinned bishop takes the pinner", "d2", "a5", 1},
        {"pinned bishop leaves the diagonal", "d2", "e3", 0},
        {"king steps off the pin lines", "e1", "f2", 1},
    };
    for (const Case& c : white) {
        TLine line(MakePosition({{"e1", WK}, {"e2", WN}, {"d2", WB}, {"e8", BR}, {"a5", BB}, {"h8", BK}}, 5));
        EXPECT_EQ(line.Play(c.from, c.to), c.expected) << c.name;
    }

    // White in check from the rook on e8 (nothing on the e-file): capture and interposition only.
    const Case inCheck[] = {
        {"interposition", "d3", "e3", 1},
        {"unrelated move", "d3", "d4", 0},
        {"king away along the checking line", "e1", "e2", 0},
        {"king off the line", "e1", "d1", 1},
    };
    for (const Case& c : inCheck) {
        TLine line(MakePosition({{"e1", WK}, {"d3", WR}, {"e8", BR}, {"h8", BK}}, 5));
        ASSERT_EQ(line.Root().m_chWhiteKingChecker, Sq("e8"));
        EXPECT_EQ(line.Play(c.from, c.to), c.expected) << c.name;
        if (c.expected) {
            EXPECT_EQ(line.Top().m_chWhiteKingChecker, -1);
        }
    }

    // Black: the knight on d7 is pinned by the rook on d1; the legality flag lets a caller vouch for a move.
    TLine black(MakePosition({{"d8", BK}, {"d7", BN}, {"d1", WR}, {"h1", WK}}, 6));
    EXPECT_EQ(black.Play("d7", "f6"), 0);
    EXPECT_EQ(black.Play("d8", "e7"), 1);
    TLine vouched(MakePosition({{"d8", BK}, {"d7", BN}, {"d1", WR}, {"h1", WK}}, 6));
    EXPECT_EQ(vouched.Play(MakeMove(Sq("d7"), Sq("f6")), CHECKED, true), 0) << "the flag is ignored";
    EXPECT_EQ(vouched.Play(MakeMove(Sq("d7"), Sq("f6")), SEARCH, true), 1);
}

// ---- Checker fields ----------------------------------------------------------------------------------------------

TEST(MakeMoveCheckers, DirectDiscoveredAndDouble)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* checker; // nullptr: no check, "double": 64
    };
    // Black king e8; White rook e1 behind the bishop e4; White queen a2; knight g4.
    const Case cases[] = {
        {"quiet", "g4", "h2", nullptr},
        {"direct by the knight", "g4", "f6", "f6"},
        {"discovered by the bishop", "e4", "b1", "e1"},
        {"double: bishop uncovers and checks", "e4", "g6", "double"},
        {"direct by the queen on the diagonal", "a2", "a4", "a4"},
    };
    for (const Case& c : cases) {
        TLine line(MakePosition({{"a1", WK}, {"e1", WR}, {"e4", WB}, {"a2", WQ}, {"g4", WN}, {"e8", BK}}, 5));
        ASSERT_EQ(line.Play(c.from, c.to), 1) << c.name;
        int8_t expected = c.checker == nullptr                 ? -1
                          : std::string(c.checker) == "double" ? DOUBLE_CHECK
                                                               : static_cast<int8_t>(Sq(c.checker));
        EXPECT_EQ(line.Top().m_chBlackKingChecker, expected) << c.name;
        EXPECT_EQ(CompareWithRecount(line.Top()), "") << c.name;
    }

    // Black: a knight leaving the diagonal between its bishop and the White king checks even when it moves
    // towards the king's side; a rook moving away along its own line is one checker, not two.
    TLine knight(MakePosition({{"a1", WK}, {"c3", BN}, {"e5", BB}, {"h8", BK}}, 6));
    ASSERT_EQ(knight.Play("c3", "b1"), 1);
    EXPECT_EQ(knight.Top().m_chWhiteKingChecker, Sq("e5"));
    TLine rook(MakePosition({{"a1", WK}, {"a4", BR}, {"h8", BK}}, 6));
    ASSERT_EQ(rook.Play("a4", "a6"), 1);
    EXPECT_EQ(rook.Top().m_chWhiteKingChecker, Sq("a6"));
    TLine twice(MakePosition({{"a1", WK}, {"a4", BR}, {"a8", BQ}, {"h8", BK}}, 6));
    ASSERT_EQ(twice.Play("a4", "c4"), 1) << "rook leaves the file: the queen checks";
    EXPECT_EQ(twice.Top().m_chWhiteKingChecker, Sq("a8"));
}

// ---- Null moves, marked pawns and the variants -------------------------------------------------------------------

TEST(MakeMoveNull, PassesOfBothSides)
{
    TLine line(MakePosition({{"e1", WK}, {"e8", BK}, {"e5", WR}}, 5));
    line.State().m_wPlyMoveIndex[4] = 7;
    TChessboard* child = line.CopyTopToNextSlot();
    child->m_chBlackKingChecker = 12; // taken over from the parent, whatever the copy holds
    ASSERT_TRUE(child->MakeNullMoveAtWhiteKing());
    EXPECT_EQ(child->m_lastMove.from, Sq("e1"));
    EXPECT_EQ(child->m_lastMove.to, Sq("e1"));
    EXPECT_EQ(child->m_lastMove.kind, 0);
    EXPECT_EQ(child->m_wPliesLeft, 4);
    EXPECT_EQ(child->m_chBlackKingChecker, Sq("e5"));
    EXPECT_EQ(line.State().m_wPlyMoveIndex[4], 0);

    TLine inCheck(MakePosition({{"e1", WK}, {"e8", BK}, {"e5", BR}}, 5));
    TChessboard* refused = inCheck.CopyTopToNextSlot();
    EXPECT_FALSE(refused->MakeNullMoveAtWhiteKingIfNotInCheck());
    EXPECT_EQ(refused->m_wPliesLeft, 5);

    // Black passes even in check.
    TLine black(MakePosition({{"e1", WK}, {"e8", BK}, {"e5", WR}}, 6));
    ASSERT_EQ(black.Root().m_chBlackKingChecker, Sq("e5"));
    black.State().m_wPlyMoveIndex[5] = 3;
    ASSERT_EQ(black.Play("e8", "e8"), 1);
    EXPECT_EQ(black.Top().m_wPliesLeft, 5);
    EXPECT_EQ(black.Top().m_chWhiteKingChecker, -1);
    EXPECT_EQ(black.State().m_wPlyMoveIndex[5], 0);
}

TEST(MakeMoveNull, BlackPassAtTheKing)
{
    // Black to move, not in check; the copy carries a stale en-passant byte and White checker.
    TLine line(MakePosition({{"e1", WK}, {"e8", BK}, {"a5", WR}}, 6));
    line.State().m_wPlyMoveIndex[5] = 4;
    TChessboard* pass = line.CopyTopToNextSlot();
    pass->m_lastMove.extra = 1;
    pass->m_chWhiteKingChecker = 12;
    ASSERT_TRUE(pass->MakeNullMoveAtBlackKing());
    EXPECT_EQ(pass->m_lastMove.from, Sq("e8"));
    EXPECT_EQ(pass->m_lastMove.to, Sq("e8"));
    EXPECT_EQ(pass->m_lastMove.kind, 0);
    EXPECT_EQ(pass->m_lastMove.extra, 0);
    EXPECT_EQ(pass->m_wPliesLeft, 5);
    EXPECT_TRUE(pass->IsWhiteToMove());
    EXPECT_EQ(pass->m_chWhiteKingChecker, line.Root().m_chWhiteKingChecker);
    EXPECT_EQ(line.State().m_wPlyMoveIndex[5], 0);

    // Black in check cannot pass; nothing changes.
    TLine inCheck(MakePosition({{"e1", WK}, {"e8", BK}, {"e5", WR}}, 6));
    TChessboard* refused = inCheck.CopyTopToNextSlot();
    EXPECT_FALSE(refused->MakeNullMoveAtBlackKing());
    EXPECT_EQ(refused->m_wPliesLeft, 6);
    EXPECT_EQ(std::memcmp(&refused->m_lastMove, &inCheck.Root().m_lastMove, sizeof(TMove)), 0);
}

TEST(MakeMoveVariants, MarkedPawnPlyIndexAndRootFlag)
{
    // A marked Black pawn captures but does not advance.
    TChessboard root = MakePosition({{"a1", WK}, {"d3", WN}, {"b1", WR}, {"h8", BK}}, 6); // the rook keeps mating material
    root.PutPiece(Sq("e4"), BP | 0x20);
    TLine marked(root);
    EXPECT_EQ(marked.Play("e4", "e3"), 0);
    EXPECT_EQ(marked.Play("e4", "d3"), 1);

    // SH_USEBLOCKBLACKPAWNSLEVEL forbids every Black pawn move at its ply only.
    TChessboard blocked = MakePosition({{"a1", WK}, {"d3", WN}, {"e4", BP}, {"h8", BK}}, 6);
    blocked.m_dwSpecialHeuristics = SH_USEBLOCKBLACKPAWNSLEVEL;
    TLine level(blocked);
    level.State().m_shBlockBlackPawnsPly = 6;
    EXPECT_EQ(level.Play("e4", "d3"), 0);
    EXPECT_EQ(level.Play("e4", "e3"), 0);
    level.State().m_shBlockBlackPawnsPly = 4;
    EXPECT_EQ(level.Play("e4", "e3"), 1);

    // The ply's move index: reset by the search forms only; the root flag: kept by a node-filter mark.
    struct Case {
        TVariant variant;
        uint8_t mark;
        uint16_t index;
        bool rootFlag;
    };
    const Case cases[] = {{SEARCH, 0, 0, false}, {SEARCH, MOVE_MARK_NODE_FILTER, 0, true}, {CHECKED, 0, 0, false},
                          {REPLAY, 0, 9, true}};
    for (const Case& c : cases) {
        TLine line(MakePosition({{"a1", WK}, {"b1", WR}, {"h8", BK}}, 5));
        line.State().m_wPlyMoveIndex[4] = 9;
        ASSERT_EQ(line.Play(MakeMove(Sq("b1"), Sq("b2"), c.mark), c.variant), 1);
        EXPECT_EQ(line.State().m_wPlyMoveIndex[4], c.index) << c.variant;
        EXPECT_EQ((line.Top().m_wStateFlags & SF_ROOT) != 0, c.rootFlag) << c.variant;
        line.State().m_wPlyMoveIndex[3] = 9;
        ASSERT_EQ(line.Play(MakeMove(Sq("h8"), Sq("g8")), c.variant), 1);
        EXPECT_EQ(line.State().m_wPlyMoveIndex[3], c.variant == SEARCH ? 0 : 9) << c.variant;
    }
}

TEST(MakeMoveVariants, OneColourRestriction)
{
    // Mode 1: only squares with odd file + rank (light squares); no pawn double step.
    TChessboard root = MakePosition({{"a1", WK}, {"c1", WR}, {"e2", WP}, {"h8", BK}}, 5);
    root.m_byRestrictionMode = 1;
    TLine line(root);
    EXPECT_EQ(line.Play("c1", "c2"), 1);  // c2: file 2 + rank 1 odd
    line.Rewind();
    EXPECT_EQ(line.Play("c1", "c3"), 0);  // c3 even
    EXPECT_EQ(line.Play("e2", "e4"), 0);  // double step, although e4 is light
    EXPECT_EQ(line.Play("e2", "e3"), 0);  // e3 dark
}

// ---- Parent-chain walks ------------------------------------------------------------------------------------------

TEST(MakeMoveChainWalks, TrackRootPieceSquare)
{
    TLine line(MakePosition({{"a1", WK}, {"b1", WR}, {"h8", BK}, {"h2", BR}}, 7));
    EXPECT_EQ(line.Root().TrackRootPieceSquare(Sq("b1")), Sq("b1"));
    ASSERT_EQ(line.Play("b1", "b2"), 1);
    ASSERT_EQ(line.Play("h8", "g8"), 1);
    ASSERT_EQ(line.Play("b2", "h2"), 1);
    EXPECT_EQ(line.Top().TrackRootPieceSquare(Sq("b1")), Sq("h2"));
    EXPECT_EQ(line.Top().TrackRootPieceSquare(Sq("h2")), 255); // captured
    EXPECT_EQ(line.Top().TrackRootPieceSquare(Sq("a1")), Sq("a1"));
}
