// White moves onto a square, and the squares of a running Black pawn.
#include <cstdlib>

#include "core/predicates/king_route_search.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"

namespace {

constexpr int KnightJump[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
constexpr uint8_t PROMOTION_ORDER[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};

// Appends the move, or its four promotions when it ends on the 8th rank.
void AddPawnMove(uint8_t from, uint8_t to, TMove* out, uint8_t& n)
{
    if (RankOf(to) == 7) {
        for (uint8_t kind : PROMOTION_ORDER)
            out[n++] = MakeMove(from, to, kind);
    } else {
        out[n++] = MakeMove(from, to, 0);
    }
}

// The line piece on `from` reaches the target along a free line of its kind.
bool ReachesAlongLine(const TChessboard& p, uint8_t from, uint8_t target, bool straight, bool diagonal)
{
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(target), tr = RankOf(target);
    if (from == target)
        return false;
    const bool isStraight = ff == tf || fr == tr;
    const bool isDiagonal = std::abs(ff - tf) == std::abs(fr - tr);
    if (!((straight && isStraight) || (diagonal && isDiagonal)))
        return false;
    return board_lines::IsPathEmpty(p.m_board, ff, fr, tf, tr);
}

// The scan from the target: the first piece met along each direction, when it is a White piece of the kind.
void ScanLinePieces(const TChessboard& p, uint8_t target, TMove* out, uint8_t& n)
{
    const int tf = FileOf(target), tr = RankOf(target);
    auto scan = [&](int df, int dr, uint8_t kindBit) {
        for (int f = tf + df, r = tr + dr; IsOnBoard(f, r); f += df, r += dr) {
            const uint8_t code = p.m_board[Square(f, r)];
            if (code == EMPTY)
                continue;
            if ((code & WHITE) != 0 && (code & kindBit) != 0 && (code & KIND_MASK) != KIND_KING)
                out[n++] = MakeMove(static_cast<uint8_t>(Square(f, r)), target, 0);
            return;
        }
    };
    const uint8_t* c = p.m_byPieceCount;
    if (c[PC_WHITE_BISHOPS] + c[PC_WHITE_QUEENS] != 0)
        for (const auto& d : {std::pair{-1, -1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{1, 1}})
            scan(d.first, d.second, KIND_BISHOP);
    if (c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS] != 0)
        for (const auto& d : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
            scan(d.first, d.second, KIND_ROOK);
}

} // namespace

uint8_t GenerateWhiteMovesOntoSquare(const TChessboard& position, uint8_t target, TMove* out)
{
    const TChessboard& p = position;
    uint8_t n = 0;
    if (target > 63)
        return 0;
    const int tf = FileOf(target), tr = RankOf(target);
    const uint8_t king = p.WhiteKingSquare();
    const bool kingNext = board_lines::KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, tf, tr) == 1;
    const int8_t checker = p.m_chWhiteKingChecker;
    if (checker >= 0 && checker != target &&
        (checker >= 64 || !IsSquareBetween(target, king, static_cast<uint8_t>(checker)))) {
        if (kingNext)
            out[n++] = MakeMove(king, target, 0);
        return n;
    }
    // Knights.
    if (p.m_byPieceCount[PC_WHITE_KNIGHTS] != 0)
        for (const auto& j : KnightJump) {
            const int f = tf + j[0], r = tr + j[1];
            if (IsOnBoard(f, r) && p.m_board[Square(f, r)] == WN)
                out[n++] = MakeMove(static_cast<uint8_t>(Square(f, r)), target, 0);
        }
    // Line pieces.
    if (p.m_bPieceSquaresValid == 1) {
        if (p.m_byPieceCount[PC_WHITE_QUEENS] != 0 && ReachesAlongLine(p, p.m_byWhiteQueenSquare, target, true, true))
            out[n++] = MakeMove(p.m_byWhiteQueenSquare, target, 0);
        for (int i = 0; i < p.m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            if (ReachesAlongLine(p, p.m_byWhiteBishopSquares[i], target, false, true))
                out[n++] = MakeMove(p.m_byWhiteBishopSquares[i], target, 0);
        for (int i = 0; i < p.m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i)
            if (ReachesAlongLine(p, p.m_byWhiteRookSquares[i], target, true, false))
                out[n++] = MakeMove(p.m_byWhiteRookSquares[i], target, 0);
    } else {
        ScanLinePieces(p, target, out, n);
    }
    // Pawns.
    if (tr >= 2 && p.m_byPieceCount[PC_WHITE_PAWNS] != 0) {
        const uint8_t onTarget = p.m_board[target];
        if ((onTarget & BLACK) != 0) {
            for (int df : {-1, 1})
                if (IsOnBoard(tf + df, tr - 1) && p.m_board[Square(tf + df, tr - 1)] == WP)
                    AddPawnMove(static_cast<uint8_t>(Square(tf + df, tr - 1)), target, out, n);
        } else if (onTarget == EMPTY) {
            const uint8_t below = static_cast<uint8_t>(target - 8);
            if (p.m_board[below] == WP)
                AddPawnMove(below, target, out, n);
            else if (tr == 3 && p.m_board[below] == EMPTY && p.m_board[target - 16] == WP)
                out[n++] = MakeMove(static_cast<uint8_t>(target - 16), target, 0);
            const TMove& last = p.m_lastMove;
            if (tr == 5 && last.from == target + 8 && last.to == below && p.m_board[below] == BP)
                for (int df : {-1, 1})
                    if (IsOnBoard(tf + df, 4) && p.m_board[Square(tf + df, 4)] == WP)
                        out[n++] = MakeMove(static_cast<uint8_t>(Square(tf + df, 4)), target, 0);
        }
    }
    // The king.
    if (kingNext)
        out[n++] = MakeMove(king, target, 0);
    return n;
}

bool IsFileBelowFreeOfFixedWhiteGuards(TChessboard& position, uint8_t file, uint8_t rank)
{
    TChessboard& p = position;
    if (file > 7 || rank > 7)
        return false;
    if (rank == 0)
        return board_lines::KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, file, 0) > 1;
    for (int r = rank - 1; r >= 0; --r)
        for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f) {
            const uint8_t s = static_cast<uint8_t>(Square(f, r));
            const uint8_t code = p.m_board[s];
            if ((code & WHITE) == 0)
                continue;
            const uint8_t kind = code & KIND_MASK;
            if (kind == KIND_KING || kind == KIND_PAWN)
                return false;
            bool counts = f == file;
            for (int below = rank - 1; below >= 0 && !counts; --below)
                counts = p.DoesPieceAttackSquare(static_cast<uint8_t>(Square(file, below)), s);
            if (!counts)
                continue;
            const bool entombed = kind == KIND_BISHOP  ? IsWhiteBishopEntombed(p, s)
                                  : kind == KIND_ROOK  ? IsWhiteRookEntombed(p, s)
                                  : kind == KIND_QUEEN ? IsWhiteQueenEntombed(p, s)
                                                       : IsWhiteKnightEntombed(p, s);
            if (entombed)
                return false;
        }
    return true;
}

uint8_t CountBlackPawnsReadyToPromote(const uint8_t* board)
{
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (board[s] != BP)
            continue;
        if (s >= 16)
            break;
        const int f = FileOf(s);
        const bool push = board[s - 8] == EMPTY;
        const bool takeLeft = f > 0 && (board[s - 9] & WHITE) != 0;
        const bool takeRight = f < 7 && (board[s - 7] & WHITE) != 0;
        if (push || takeLeft || takeRight)
            ++count;
    }
    return count;
}
