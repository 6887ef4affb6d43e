// The queen triangle of the zugzwang-triangle heuristic: its squares, the flight test of a queen square and the
// comparison with the stored board.
#include <gtest/gtest.h>

#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/queen_triangle.h"
#include "common/test_position.h"

namespace {

TZugzwangTriangle ZeroRecord()
{
    TZugzwangTriangle record;
    std::memset(&record, 0, sizeof(record));
    return record;
}

// Queen c3, Black king e5 shielded by the rook on d4; Black pawns and a White bishop on a8 leave the king no flight
// once the queen stands on e1 or a5.
TChessboard HemmedKing()
{
    return MakePosition({{"h2", WK}, {"c3", WQ}, {"a8", WB}, {"e5", BK}, {"d4", BR}, {"d6", BP}, {"e6", BP},
                         {"f6", BP}, {"f5", BP}, {"f4", BP}});
}

TEST(QueenTriangle, HemmedKingKeepsBothCornersAndTheMirrorSquare)
{
    TChessboard position = HemmedKing();
    TZugzwangTriangle record = ZeroRecord();
    record.m_byFlags[0] = record.m_byFlags[1] = 1;
    GetQueenTriangleSquares(position, record, Sq("c3"));
    EXPECT_EQ(record.m_byQueenSquares[0], Sq("a1"));
    EXPECT_EQ(record.m_byQueenSquares[1], Sq("e1"));
    EXPECT_EQ(record.m_byQueenSquares[2], Sq("a5"));
    EXPECT_EQ(record.m_byQueenSquares[3], Sq("c3"));
    EXPECT_EQ(record.m_byRookSquares[0], Sq("d4"));
    EXPECT_EQ(record.m_byRookSquares[1], Sq("e4"));
    EXPECT_EQ(record.m_byRookSquares[2], Sq("d5"));
    EXPECT_EQ(record.m_byFlags[0], 0);
    EXPECT_EQ(record.m_byFlags[1], 0);
}

TEST(QueenTriangle, CornersWithAFlightAreDropped)
{
    // The bare king has flights from both corners: no corner, so no mirror square; rook squares still written.
    TChessboard position = MakePosition({{"h8", WK}, {"c3", WQ}, {"e5", BK}, {"d4", BR}});
    TZugzwangTriangle record = ZeroRecord();
    GetQueenTriangleSquares(position, record, Sq("c3"));
    EXPECT_EQ(record.m_byQueenSquares[0], 255);
    EXPECT_EQ(record.m_byQueenSquares[1], 255);
    EXPECT_EQ(record.m_byQueenSquares[2], 255);
    EXPECT_EQ(record.m_byQueenSquares[3], Sq("c3"));
    EXPECT_EQ(record.m_byRookSquares[0], Sq("d4"));

    // A piece on a corner's line drops it: a White knight on c1 blocks e1-a1.
    TChessboard blocked = HemmedKing();
    blocked.PutPiece(Sq("c1"), WN);
    blocked.RecountPosition(false);
    record = ZeroRecord();
    GetQueenTriangleSquares(blocked, record, Sq("c3"));
    EXPECT_EQ(record.m_byQueenSquares[1], 255);
    EXPECT_EQ(record.m_byQueenSquares[2], Sq("a5"));
    EXPECT_EQ(record.m_byQueenSquares[0], Sq("a1"));
}

TEST(QueenTriangle, QueenOnTheKingsLineOrNoRookInBetween)
{
    TChessboard sameFile = MakePosition({{"h8", WK}, {"e2", WQ}, {"e5", BK}, {"e4", BR}});
    TZugzwangTriangle record = ZeroRecord();
    GetQueenTriangleSquares(sameFile, record, Sq("e2"));
    EXPECT_EQ(record.m_byQueenSquares[0], 255);
    EXPECT_EQ(record.m_byQueenSquares[3], 255);
    EXPECT_EQ(record.m_byQueenSquares[1], 0); // left as the caller set them
    EXPECT_EQ(record.m_byQueenSquares[2], 0);

    // A knight, not a rook, stands between: the mirror square stays empty, the corners are still found.
    TChessboard knight = HemmedKing();
    knight.PutPiece(Sq("d4"), BN);
    knight.RecountPosition(false);
    record = ZeroRecord();
    GetQueenTriangleSquares(knight, record, Sq("c3"));
    EXPECT_EQ(record.m_byQueenSquares[0], 255);
    EXPECT_EQ(record.m_byQueenSquares[3], Sq("c3"));
    EXPECT_EQ(record.m_byRookSquares[0], 0);
}

TEST(QueenTriangle, FlightTestPutsEverythingBack)
{
    TChessboard position = HemmedKing();
    const TChessboard before = position;
    EXPECT_EQ(DoesQueenSquareLeaveBlackKingFlight(position, Sq("e1")), 0);
    EXPECT_EQ(DoesQueenSquareLeaveBlackKingFlight(position, Sq("f6")), 1); // unguarded on f6, the queen is a flight
    EXPECT_EQ(std::memcmp(&position, &before, sizeof(position)), 0);
    EXPECT_EQ(position.m_board[Sq("f6")], BP);
    EXPECT_EQ(position.m_byWhiteQueenSquare, Sq("c3"));
}

TEST(QueenTriangle, StoredBoardComparison)
{
    TChessboard position = HemmedKing();
    TZugzwangTriangle record = ZeroRecord();
    GetQueenTriangleSquares(position, record, Sq("c3"));
    std::memcpy(record.m_board, position.m_board, 64);

    struct Case {
        const char* what;
        const char* from;
        const char* to;
        uint8_t code;
        bool matches;
    } cases[] = {
        {"unchanged", nullptr, nullptr, 0, true},
        {"queen to the mirror square", "c3", "a1", WQ, true},
        {"queen to a corner", "c3", "e1", WQ, true},
        {"queen off the triangle", "c3", "b2", WQ, false},
        {"rook to a rook square", "d4", "e4", BR, true},
        {"Black pawn moved", "f4", "f3", BP, true},
        {"queen onto a stored Black pawn's square", "c3", "d6", WQ, false},
        {"bishop moved", "a8", "b7", WB, false},
    };
    for (const Case& c : cases) {
        TChessboard changed = position;
        if (c.from != nullptr) {
            changed.m_board[Sq(c.from)] = EMPTY;
            changed.m_board[Sq(c.to)] = c.code;
            changed.RecountPosition(false);
        }
        EXPECT_EQ(MatchesStoredBoardExceptQueenAndRook(changed, record), c.matches) << c.what;
    }
    // A second White queen: never a match.
    TChessboard twoQueens = position;
    twoQueens.PutPiece(Sq("h5"), WQ);
    twoQueens.RecountPosition(false);
    EXPECT_FALSE(MatchesStoredBoardExceptQueenAndRook(twoQueens, record));
}

} // namespace
