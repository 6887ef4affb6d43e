// Whether one Black piece, with a single move, comes to control a square: it stands on it or attacks it from its
// new square, or it steps off a line and opens a Black line piece behind it onto the square. A heuristic reach
// test by piece kind, not a move generator.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

bool IsDiagonal(int f1, int r1, int f2, int r2) { return std::abs(f1 - f2) == std::abs(r1 - r2); }

// The squares strictly between two aligned squares are empty (`emptied` counted as empty).
bool IsClear(const TChessboard& p, uint8_t a, uint8_t b, int emptied = -1)
{
    return a == b || IsPathEmpty(p.m_board, FileOf(a), RankOf(a), FileOf(b), RankOf(b), emptied);
}

bool HoldsBlack(const TChessboard& p, uint8_t s) { return (p.m_board[s] & BLACK) != 0; }
bool HoldsWhite(const TChessboard& p, uint8_t s) { return (p.m_board[s] & WHITE) != 0; }

// A slider walking from `from` in the listed directions: a Black piece stops the walk, a square aligned with the
// target (Diagonal only, or any line) over empty squares succeeds, a White piece ends the walk after its test.
bool CanSliderBearOn(const TChessboard& p, uint8_t from, uint8_t target, bool straight)
{
    const int tf = FileOf(target), tr = RankOf(target);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || (!straight && (df == 0 || dr == 0)))
                continue;
            int f = FileOf(from) + df, r = RankOf(from) + dr;
            if (!IsOnBoard(f, r) || !IsBlackMovePinFree(p, from, Square(f, r)))
                continue;
            for (; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t s = Square(f, r);
                if (HoldsBlack(p, s))
                    break;
                const bool aligned = straight ? AreAligned(f, r, tf, tr) || s == target : IsDiagonal(f, r, tf, tr);
                if (aligned && IsClear(p, s, target))
                    return true;
                if (HoldsWhite(p, s))
                    break;
            }
        }
    return false;
}

bool CanKingReach(const TChessboard& p, uint8_t from, uint8_t target)
{
    const int tf = FileOf(target), tr = RankOf(target);
    if (KingDistance(FileOf(from), RankOf(from), tf, tr) == 2) {
        TSquareList common;
        ListCommonNeighbourSquares(from, target, common);
        for (int i = 0; i < common.m_byCount; ++i) {
            const uint8_t s = common.m_bySquares[i];
            if (!HoldsBlack(p, s) && !p.IsSquareAttackedByWhite(FileOf(s), RankOf(s)))
                return true;
        }
    }
    constexpr uint8_t E8 = 60, F8 = 61, D8 = 59;
    if (from != E8 || p.m_chBlackKingChecker >= 0 || (tr != 7 && tf != 3 && tf != 5))
        return false;
    if ((tr == 7 || tf == 5) && p.CanBlackCastle(true) && IsClear(p, F8, target, E8))
        return true;
    return (tr == 7 || tf == 3) && p.CanBlackCastle(false) && IsClear(p, D8, target, E8);
}

bool CanPawnReach(const TChessboard& p, uint8_t from, uint8_t target)
{
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(target), tr = RankOf(target);
    const int fileDistance = std::abs(ff - tf);
    if (fr < 1)
        return false;
    const uint8_t below = Square(ff, fr - 1);
    if (tr <= 4 && fileDistance <= 2 && fr - tr >= 2) {
        if (fileDistance == 2) {
            const uint8_t capture = Square((ff + tf) / 2, fr - 1);
            if (fr - tr == 2 && HoldsWhite(p, capture) && IsBlackMovePinFree(p, from, capture))
                return true;
        } else if (fileDistance == 1) {
            if (fr - tr == 2 && p.m_board[below] == EMPTY && IsBlackMovePinFree(p, from, below))
                return true;
            if (fr == 6 && fr - tr == 3 && p.m_board[below] == EMPTY && p.m_board[below - 8] == EMPTY
                && IsBlackMovePinFree(p, from, static_cast<uint8_t>(below - 8)))
                return true;
        } else if (fr - tr == 2) {
            for (int dx = -1; dx <= 1; dx += 2) {
                if (!IsOnBoard(ff + dx, fr - 1))
                    continue;
                const uint8_t capture = Square(ff + dx, fr - 1);
                if (HoldsWhite(p, capture) && IsBlackMovePinFree(p, from, capture))
                    return true;
            }
        }
    }
    if (fr != 1)
        return false;
    // Promotion: the new piece bears on the target from its square by a knight's jump or an open line.
    for (int dx = -1; dx <= 1; ++dx) {
        if (!IsOnBoard(ff + dx, 0))
            continue;
        const uint8_t promotion = Square(ff + dx, 0);
        const bool possible = dx == 0 ? p.m_board[promotion] == EMPTY : HoldsWhite(p, promotion);
        if (possible && promotion != target && IsBlackMovePinFree(p, from, promotion)
            && IsLineOrKnightPathClear(p, ff, fr, ff + dx, 0, tf, tr))
            return true;
    }
    return false;
}

bool CanRookReach(const TChessboard& p, uint8_t from, uint8_t target)
{
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(target), tr = RankOf(target);
    if (ff == tf || fr == tr) {
        // Only the capture of a single White piece between them brings the rook onto the target's line anew.
        const int step = (tf > ff) - (tf < ff) + 8 * ((tr > fr) - (tr < fr));
        int pieces = 0;
        uint8_t between = 255;
        for (int s = from + step; s != target; s += step)
            if (p.m_board[s] != EMPTY) {
                ++pieces;
                between = static_cast<uint8_t>(s);
            }
        return pieces == 1 && HoldsWhite(p, between) && IsBlackMovePinFree(p, from, between);
    }
    const uint8_t corners[2] = {Square(tf, fr), Square(ff, tr)};
    for (const uint8_t corner : corners)
        if (IsBlackMovePinFree(p, from, corner) && IsClear(p, from, corner) && IsClear(p, corner, target)
            && !HoldsBlack(p, corner))
            return true;
    return false;
}

bool CanKnightReach(const TChessboard& p, uint8_t from, uint8_t target)
{
    const uint8_t row = KnightJumps.m_byRow[from];
    for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
        const uint8_t s = static_cast<uint8_t>(from + KnightJumps.m_chOffsets[row][i]);
        if (!HoldsBlack(p, s)
            && std::abs(FileOf(s) - FileOf(target)) * std::abs(RankOf(s) - RankOf(target)) == 2
            && IsBlackMovePinFree(p, from, s))
            return true;
    }
    return false;
}

// The piece on `from` stands on a line with the target, the squares between are empty and a Black line piece of
// the line's kind stands first behind it.
bool IsMaskingBlackLinePiece(const TChessboard& p, uint8_t from, uint8_t target, bool straight)
{
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(target), tr = RankOf(target);
    const int df = (ff > tf) - (ff < tf), dr = (fr > tr) - (fr < tr);
    if (straight) {
        if (p.m_byPieceCount[PC_BLACK_ROOKS] == 0 && p.m_byPieceCount[PC_BLACK_QUEENS] == 0)
            return false;
        return IsClear(p, from, target) && IsBlackRookOrQueenOnRay(p.m_board, ff, fr, df, dr);
    }
    if (p.m_byPieceCount[PC_BLACK_BISHOPS] == 0 && p.m_byPieceCount[PC_BLACK_QUEENS] == 0)
        return false;
    return IsClear(p, from, target) && IsBlackBishopOrQueenOnRay(p.m_board, ff, fr, df, dr);
}

// A one-square step of the piece in the given directions onto a square without a Black piece, pin-free.
bool CanStepOff(const TChessboard& p, uint8_t from, bool diagonal)
{
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || (diagonal != (df != 0 && dr != 0)))
                continue;
            const int f = FileOf(from) + df, r = RankOf(from) + dr;
            if (IsOnBoard(f, r) && !HoldsBlack(p, Square(f, r)) && IsBlackMovePinFree(p, from, Square(f, r)))
                return true;
        }
    return false;
}

bool CanUnmask(const TChessboard& p, uint8_t from, uint8_t target)
{
    const uint8_t code = p.m_board[from];
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(target), tr = RankOf(target);
    const bool onStraight = ff == tf || fr == tr, onDiagonal = IsDiagonal(ff, fr, tf, tr) && from != target;
    if (code == BQ)
        return false;
    if (code == BR)
        return onDiagonal && IsMaskingBlackLinePiece(p, from, target, false) && CanStepOff(p, from, false);
    if (code == BB)
        return onStraight && IsMaskingBlackLinePiece(p, from, target, true) && CanStepOff(p, from, true);
    if (!onStraight && !onDiagonal)
        return false;
    if (!IsMaskingBlackLinePiece(p, from, target, onStraight))
        return false;
    TMove moves[MOVE_BUFFER];
    const uint8_t count = p.GenerateBlackPieceMoves(from, moves);
    for (int i = 0; i < count; ++i) {
        const int mf = FileOf(moves[i].to), mr = RankOf(moves[i].to);
        const bool leaves = onStraight ? (ff == tf ? mf != ff : mr != fr) : !IsDiagonal(mf, mr, tf, tr);
        if (!leaves)
            continue;
        if (code == BK ? !p.IsAttackedByWhiteWithSquareEmptied(mf, mr, from) : IsBlackMovePinFree(p, from, moves[i].to))
            return true;
    }
    return false;
}

} // namespace

bool CanBlackPieceReachSquare(const TChessboard& position, uint8_t from, uint8_t target)
{
    if (from > 63 || target > 63 || (position.m_board[from] & BLACK) == 0)
        return false;
    bool reached = false;
    switch (position.m_board[from]) {
    case BK: reached = CanKingReach(position, from, target); break;
    case BP: reached = CanPawnReach(position, from, target); break;
    case BB: reached = CanSliderBearOn(position, from, target, false); break;
    case BQ: reached = CanSliderBearOn(position, from, target, true); break;
    case BR: reached = CanRookReach(position, from, target); break;
    case BN: reached = CanKnightReach(position, from, target); break;
    default: return false;
    }
    return reached || CanUnmask(position, from, target);
}
