// White pawn runs: the Black king's reachable region, a lone Black bishop's stop and the unopposed run.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

void ListBlackKingReachableSquares(const TChessboard& position, TSquareList64& out)
{
    out.Clear();
    TChessboard lifted = position;
    const uint8_t king = position.BlackKingSquare();
    lifted.m_board[king] = EMPTY;
    if (position.m_chBlackKingChecker < 0)
        out.AddUnique(king);
    TSquareList64 frontier, next;
    frontier.Clear();
    frontier.AddUnique(king);
    while (frontier.m_byCount != 0) {
        next.Clear();
        for (int i = 0; i < frontier.m_byCount; ++i) {
            const int f0 = FileOf(frontier.m_bySquares[i]), r0 = RankOf(frontier.m_bySquares[i]);
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = f0 + df, r = r0 + dr;
                    if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                        continue;
                    const uint8_t s = Square(f, r);
                    if ((lifted.m_board[s] & BLACK) != 0 || out.Contains(s) || lifted.IsSquareAttackedByWhite(f, r))
                        continue;
                    out.AddUnique(s);
                    next.AddUnique(s);
                }
        }
        frontier = next;
    }
}

bool CanBlackBishopStopWhitePawn(const TChessboard& position, uint8_t bishop, int file, int rank)
{
    TChessboard p = position;
    const int bf = FileOf(bishop), br = RankOf(bishop);
    if (p.IsWhiteToMove()) {
        // The pawn takes a Black piece in front of it where Black cannot take back.
        for (int tf = file - 1; tf <= file + 1; tf += 2)
            if (tf >= 0 && tf < 8 && rank < 7 && (p.m_board[Square(tf, rank + 1)] & BLACK) != 0
                && p.PassesWhitePinRule(file, rank, tf, rank + 1) && !p.IsSquareAttackedByBlack(tf, rank + 1))
                return false;
        if (rank == 6) {
            if (p.m_board[Square(file, 7)] != EMPTY || p.IsSquareAttackedByBlack(file, 7))
                return true;
            if (std::abs(bf - file) != std::abs(br - 7) || bishop == Square(file, 7))
                return false;
            const int sf = file > bf ? 1 : -1, sr = 7 > br ? 1 : -1;
            for (int f = bf + sf, r = br + sr; f != file; f += sf, r += sr)
                if (p.m_board[Square(f, r)] != EMPTY)
                    return false;
            return p.PassesBlackPinRule(bf, br, file, 7);
        }
        if (rank == 5) {
            const uint8_t promotion = Square(file, 7);
            if (p.m_board[promotion] != EMPTY || p.m_board[Square(file, 6)] != EMPTY
                || p.BlackKingSquare() == promotion || p.IsSquareAttackedByBlackIgnoringKing(file, 7))
                return true;
            if (KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, file, 7) == 1
                && !p.IsSquareAttackedByWhite(file, 7))
                return true;
            return CanOtherBlackPieceReachSquare(p, file, 7);
        }
    }
    if (bf == file && br > rank)
        return true;
    // The bishop races to the square of the pawn's path (7th or 8th rank) that has its colour.
    const int c = (file + bf + br) % 2;
    const uint8_t target = Square(file, 6 + c);
    int d = 0;
    if (bishop != target) {
        int8_t distances[64];
        std::memset(distances, -1, sizeof distances);
        distances[target] = 0;
        TSquareList64 frontier;
        frontier.Clear();
        frontier.AddUnique(target);
        FillBlackBishopDistances(p, distances, frontier, bishop);
        d = distances[bishop];
        if (d < 0)
            return false;
    }
    const int n = 6 + c - rank;
    return p.IsWhiteToMove() ? d <= n : d <= n + 1;
}

bool CanWhitePawnRunUnopposed(const TChessboard& position, int file, int rank)
{
    const TChessboard& p = position;
    const int officers = p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS]
                         + p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_KNIGHTS];
    if (officers != 0) {
        if (officers != 1 || p.m_byPieceCount[PC_BLACK_BISHOPS] != 1)
            return false;
        uint8_t bishop = 255;
        for (uint8_t s = 0; s < 64 && bishop == 255; ++s)
            if (p.m_board[s] == BB)
                bishop = s;
        if (bishop == 255 || CanBlackBishopStopWhitePawn(p, bishop, file, rank))
            return false;
    }
    // The rule of the square.
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int steps = 7 - rank;
    const int king = std::max(std::abs(7 - kr), std::abs(kf - file));
    if (steps >= king) {
        if (std::abs(kf - file) <= 1)
            return false;
        TSquareList64 reachable;
        ListBlackKingReachableSquares(p, reachable);
        for (int i = 0; i < reachable.m_byCount; ++i)
            if (FileOf(reachable.m_bySquares[i]) == file)
                return false;
    }
    // The path: no Black piece or White pawn in front, no Black pawn beside it.
    for (int r = rank + 1; r < 8; ++r) {
        const uint8_t code = p.m_board[Square(file, r)];
        if ((code & BLACK) != 0 || code == WP)
            return false;
        for (int f = file - 1; f <= file + 1; f += 2)
            if (f >= 0 && f < 8 && p.m_board[Square(f, r)] == BP)
                return false;
    }
    return true;
}
