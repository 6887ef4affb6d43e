// The queen triangle of the zugzwang-triangle heuristic: the triangle's squares around the queen, the flight test
// of a queen square and the comparison of a position with the board the heuristic keeps.
#include "core/predicates/queen_triangle.h"

#include <cstdlib>

#include "core/predicates/position_predicates.h"

namespace {

constexpr uint8_t NONE = 255;

int Sign(int v) { return (v > 0) - (v < 0); }

// Every square strictly between two squares on one line (rank, file or diagonal) is empty.
bool IsSegmentEmpty(const uint8_t* board, int file1, int rank1, int file2, int rank2)
{
    const int df = Sign(file2 - file1), dr = Sign(rank2 - rank1);
    for (int f = file1 + df, r = rank1 + dr; f != file2 || r != rank2; f += df, r += dr)
        if (board[Square(f, r)] != EMPTY)
            return false;
    return true;
}

} // namespace

uint8_t DoesQueenSquareLeaveBlackKingFlight(TChessboard& position, uint8_t t)
{
    const uint8_t q = position.m_byWhiteQueenSquare;
    const uint8_t former = position.m_board[t];
    position.m_byWhiteQueenSquare = t;
    if (q < 64)
        position.m_board[q] = EMPTY;
    position.m_board[t] = WQ;

    uint8_t result = 0;
    for (int df = -1; df <= 1 && result == 0; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = position.m_byBlackKingFile + df, r = position.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            if (!(position.m_board[Square(f, r)] & BLACK) && !position.IsSquareAttackedByWhite(f, r)) {
                result = 1;
                break;
            }
        }
    }

    position.m_byWhiteQueenSquare = q;
    position.m_board[t] = former;
    if (q < 64)
        position.m_board[q] = WQ;
    return result;
}

TZugzwangTriangle& GetQueenTriangleSquares(TChessboard& position, TZugzwangTriangle& out, uint8_t queenSquare)
{
    out.m_byFlags[0] = out.m_byFlags[1] = 0;
    out.m_byQueenSquares[0] = NONE;
    out.m_byQueenSquares[3] = NONE;

    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int qf = FileOf(queenSquare), qr = RankOf(queenSquare);
    const int mf = 2 * qf - kf, mr = 2 * qr - kr;
    // The queen must stand on a diagonal of the king (callers make sure; anything else gives no triangle).
    const bool diagonal = qf != kf && std::abs(qf - kf) == std::abs(qr - kr);
    if (diagonal && IsOnBoard(mf, mr) && !(position.m_board[Square(mf, mr)] & WHITE)
        && IsSegmentEmpty(position.m_board, mf, mr, qf, qr)) {
        out.m_byQueenSquares[3] = queenSquare;
        // T1 on the king's file and M's rank, T2 on M's file and the king's rank; each with its three lines.
        const int corner[2][2] = {{kf, mr}, {mf, kr}};
        for (int i = 0; i < 2; ++i) {
            const int tf = corner[i][0], tr = corner[i][1];
            const uint8_t t = Square(tf, tr);
            const bool blocked = (position.m_board[t] & WHITE) || !IsSegmentEmpty(position.m_board, qf, qr, tf, tr)
                                 || !IsSegmentEmpty(position.m_board, tf, tr, mf, mr)
                                 || !IsSegmentEmpty(position.m_board, tf, tr, kf, kr);
            out.m_byQueenSquares[1 + i] = blocked || DoesQueenSquareLeaveBlackKingFlight(position, t) == 1 ? NONE : t;
        }
        // The first Black piece from the queen towards the king.
        const int df = Sign(kf - qf), dr = Sign(kr - qr);
        int f = qf + df, r = qr + dr;
        while (!(position.m_board[Square(f, r)] & BLACK))
            f += df, r += dr;
        if (position.m_board[Square(f, r)] != BR)
            return out;
        out.m_byQueenSquares[0] = Square(mf, mr);
        out.m_byRookSquares[0] = Square(f, r);
        out.m_byRookSquares[1] = Square(kf, r);
        out.m_byRookSquares[2] = Square(f, kr);
    }
    if (out.m_byQueenSquares[1] == NONE && out.m_byQueenSquares[2] == NONE)
        out.m_byQueenSquares[0] = NONE;
    return out;
}

bool MatchesStoredBoardExceptQueenAndRook(const TChessboard& position, const TZugzwangTriangle& record)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] != 1 || position.m_byPieceCount[PC_BLACK_ROOKS] == 0)
        return false;
    auto listed = [](const uint8_t* squares, int count, int square) {
        for (int i = 0; i < count; ++i)
            if (squares[i] == square)
                return true;
        return false;
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t now = position.m_board[s], stored = record.m_board[s];
        if (now == stored)
            continue;
        if (now == BP || stored == BP) {
            if (now == WQ) // the queen took the place of a stored Black pawn
                return false;
            continue;
        }
        const bool queenSwap = (now == WQ && stored == EMPTY) || (now == EMPTY && stored == WQ);
        if (queenSwap && listed(record.m_byQueenSquares, 4, s))
            continue;
        const bool rookSwap = (now == BR && stored == EMPTY) || (now == EMPTY && stored == BR);
        if (rookSwap && listed(record.m_byRookSquares, 3, s))
            continue;
        return false;
    }
    return true;
}
