// How free White's own pieces are: immobile and entombed officers, whether a piece can move at all, White pieces
// blockaded behind guarded Black pawns, and the square tests about pawn captures and Black pieces' safe squares
// that the same callers ask.
#include <utility>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

constexpr int KNIGHT_JUMPS[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};

// A White pawn that can neither push nor take (the square above occupied, no Black piece diagonally above that
// the pin rule lets it take).
bool IsWhitePawnBlocked(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    if (r >= 7 || p.m_board[square + 8] == EMPTY)
        return false;
    for (int df : {-1, 1})
        if (IsOnBoard(f + df, r + 1) && (p.m_board[Square(f + df, r + 1)] & BLACK) != 0
            && IsWhiteMovePinFree(p, square, Square(f + df, r + 1)))
            return false;
    return true;
}

// Every square the piece would step to first (a knight: its jumps) on the board holds a White piece, a White pawn
// only when it is blocked; with nonKingOnly the White king does not count as a wall. A bishop's or queen's free
// diagonal neighbour on the first two files or ranks next to the Black king is tolerated (entombed form) when White
// still attacks it with the piece lifted.
bool AreNeighboursWhite(const TChessboard& p, uint8_t square, bool nonKingOnly)
{
    const uint8_t code = p.m_board[square];
    const int f = FileOf(square), r = RankOf(square);
    const auto wall = [&](int nf, int nr) {
        const uint8_t there = p.m_board[Square(nf, nr)];
        if (there == WP)
            return IsWhitePawnBlocked(p, Square(nf, nr));
        return (there & WHITE) != 0 && (!nonKingOnly || there != WK);
    };
    if (code == WN) {
        for (const auto& j : KNIGHT_JUMPS)
            if (IsOnBoard(f + j[0], r + j[1]) && !wall(f + j[0], r + j[1]))
                return false;
        return true;
    }
    if ((code & WHITE) == 0 || (code & (KIND_ROOK | KIND_BISHOP)) == 0)
        return false;
    if ((code & KIND_ROOK) != 0)
        for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            if (IsOnBoard(f + d.first, r + d.second) && !wall(f + d.first, r + d.second))
                return false;
    if ((code & KIND_BISHOP) != 0) {
        for (const auto& d : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
            const int nf = f + d.first, nr = r + d.second;
            if (!IsOnBoard(nf, nr) || wall(nf, nr))
                continue;
            const bool tolerated = nonKingOnly && p.m_board[Square(nf, nr)] == EMPTY && (nf < 2 || nr < 2)
                                   && IsBlackKingNextTo(p, nf, nr)
                                   && p.IsAttackedByWhiteWithSquareEmptied(nf, nr, square);
            if (!tolerated)
                return false;
        }
    }
    return true;
}

// A Black pawn diagonally above (file, rank) that may take there under the pin rule (left first).
bool HasBlackPawnCapturingOn(const TChessboard& p, int file, int rank)
{
    if (rank >= 7)
        return false;
    for (int df : {-1, 1}) {
        const int pf = file + df;
        if (IsOnBoard(pf, rank + 1) && p.m_board[Square(pf, rank + 1)] == BP
            && IsBlackMovePinFree(p, Square(pf, rank + 1), Square(file, rank)))
            return true;
    }
    return false;
}

} // namespace

// The stand-in of the searches' safe-check test where the searches are not linked or the position has no stack: a
// move the pin rule allows onto a square Black does not attack, or a capture of a Black piece worth at least the
// moving one.
bool HasWhitePieceSimpleSafeMove(const TChessboard& p, uint8_t square)
{
    TMove moves[32];
    const uint8_t n = p.GenerateWhitePieceMoves(square, moves);
    const int value = MaterialValue(p.m_board[square]);
    for (int i = 0; i < n; ++i) {
        const uint8_t t = moves[i].to;
        if (!IsWhiteMovePinFree(p, square, t))
            continue;
        if (!p.IsSquareAttackedByBlack(FileOf(t), RankOf(t)) || MaterialValue(p.m_board[t]) >= value)
            return true;
    }
    return false;
}

bool IsWhitePieceEntombed(const TChessboard& position, uint8_t square)
{
    return square < 64 && AreNeighboursWhite(position, square, true);
}

bool IsWhitePieceBoxedInByOwnPieces(const TChessboard& position, uint8_t square)
{
    return square < 64 && AreNeighboursWhite(position, square, false);
}

bool IsWhitePieceImmobile(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    if (IsWhitePieceEntombed(position, square))
        return true;
    if (position.m_board[square] != WN)
        return false;
    const uint8_t* board = position.m_board;
    const int f = FileOf(square), r = RankOf(square);
    for (const auto& j : KNIGHT_JUMPS) {
        const int qf = f + j[0], qr = r + j[1];
        if (!IsOnBoard(qf, qr))
            continue;
        const uint8_t q = Square(qf, qr), there = board[q];
        if (there == WP) {
            if (qr == 7 || (board[q + 8] & KIND_MASK) != KIND_PAWN)
                return false;
            for (int df : {-1, 1})
                if (IsOnBoard(qf + df, qr + 1) && (board[Square(qf + df, qr + 1)] & BLACK) != 0
                    && IsWhiteMovePinFree(position, q, Square(qf + df, qr + 1)))
                    return false;
            continue;
        }
        if (there == WK) {
            if (HasWhiteKingFlightSquareKingOnBoard(position))
                return false;
            continue;
        }
        if ((there & WHITE) != 0) {
            if (!IsWhitePieceBoxedInByOwnPieces(position, q))
                return false;
            continue;
        }
        if (there == BB || there == BR || there == BQ || there == BN || !position.IsSquareAttackedByBlack(qf, qr))
            return false;
        if (qr < 6 && position.m_byPieceCount[PC_BLACK_PAWNS] != 0 && HasBlackPawnCapturingOn(position, qf, qr))
            continue;
        uint8_t attackers[40];
        if (position.CollectLegalWhiteAttackersWithKing(qf, qr, attackers) > 1)
            return false;
    }
    return true;
}

uint8_t CountImmobileWhiteOfficers(const TChessboard& position)
{
    uint8_t count = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code == WB || code == WR || code == WQ || code == WN) && IsWhitePieceImmobile(position, static_cast<uint8_t>(sq)))
            ++count;
    }
    return count;
}

bool CanWhitePieceMove(TChessboard& position, int file, int rank)
{
    const uint8_t square = Square(file, rank);
    if (rank < 6 && position.m_board[square + 8] == BP) {
        const uint8_t pawn = static_cast<uint8_t>(square + 8);
        if ((position.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0 && CanUnblockFigureTakeOn(position, pawn))
            return false;
        uint8_t attackers[40];
        const uint8_t n = position.CollectLegalBlackAttackers(file, rank + 1, attackers);
        for (int i = 0; i < n; ++i) {
            const uint8_t s = attackers[i] & 63;
            if (position.m_board[s] > BP && IsBlackPieceBoxedIn(position, s, true, true))
                return false;
        }
    }
    if (position.m_board[square] == WK)
        return position.HasWhiteKingFlightSquare();
    return HasWhitePieceSafeMoveByExchange(position, square);
}

bool AreWhitePiecesBlockadedByGuardedPawns(const TChessboard& position)
{
    const bool queen = position.m_byPieceCount[PC_WHITE_QUEENS] != 0;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & WHITE) == 0 || code == WQ || (code == WP && !queen))
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (r >= 6 || position.m_board[sq + 8] != BP)
            return false;
        uint8_t attackers[40];
        const uint8_t n = position.CollectLegalBlackAttackersWithKing(f, r + 1, attackers);
        bool guarded = false;
        for (int i = 0; i < n && !guarded; ++i) {
            const uint8_t s = attackers[i] & 63;
            const uint8_t guard = position.m_board[s];
            guarded = guard != BK && (guard != BP || IsSquareCoveredByBlackNonKing(position, FileOf(s), RankOf(s)));
        }
        if (!guarded)
            return false;
    }
    return true;
}

bool IsSquareAttackedByEntombedWhitePiece(const TChessboard& position, int file, int rank)
{
    uint8_t attackers[40];
    const uint8_t n = position.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, attackers);
    for (int i = 0; i < n; ++i) {
        if ((attackers[i] & 0xC0) != 0)
            continue;
        const uint8_t s = attackers[i] & 63;
        if (position.m_board[s] != WK && position.m_board[s] != WP && IsWhitePieceEntombed(position, s))
            return true;
    }
    return false;
}

uint8_t FindWhitePawnAttackerNotInList(const TChessboard& position, int file, int rank, const TSquareList& list)
{
    if (rank == 0)
        return 255;
    for (int df : {-1, 1}) {
        const int pf = file + df;
        if (!IsOnBoard(pf, rank - 1))
            continue;
        const uint8_t s = Square(pf, rank - 1);
        bool listed = false;
        for (int i = 0; i < list.m_byCount && !listed; ++i)
            listed = list.m_bySquares[i] == s;
        if (position.m_board[s] == WP && !listed)
            return s;
    }
    return 255;
}

bool CanWhitePawnCaptureOnInclEnPassant(const TChessboard& position, uint8_t square)
{
    if (square > 63 || RankOf(square) < 2)
        return false;
    if (position.m_chWhiteKingChecker >= 0 && position.m_chWhiteKingChecker != square)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    for (int df : {-1, 1})
        if (IsOnBoard(f + df, r - 1) && position.m_board[Square(f + df, r - 1)] == WP
            && IsWhiteMovePinFree(position, Square(f + df, r - 1), square))
            return true;
    if (r == 4 && position.m_board[square] == BP && position.m_pParent != nullptr
        && position.m_lastMove.from == square + 16 && position.m_lastMove.to == square) {
        for (int df : {-1, 1})
            if (IsOnBoard(f + df, 4) && position.m_board[Square(f + df, 4)] == WP
                && IsWhiteMovePinFree(position, Square(f + df, 4), static_cast<uint8_t>(square + 8)))
                return true;
    }
    return false;
}

bool IsBlackHeldSquareSafeFromWhiteMinorPieces(const TChessboard& position, int file, int rank)
{
    bool held = rank < 6 && position.m_byPieceCount[PC_BLACK_PAWNS] != 0 && HasBlackPawnCapturingOn(position, file, rank);
    for (int df : {-1, 1})
        held = held || (IsOnBoard(file + df, rank - 1) && position.m_board[Square(file + df, rank - 1)] == BB);
    return held && !position.CanWhitePawnCaptureOn(file, rank) && !CanWhiteBishopMoveTo(position, file, rank)
           && !CanWhiteKnightMoveToSquare(position, file, rank);
}

bool IsBlackPieceSafeOnSquare(const TChessboard& position, uint8_t from, uint8_t to)
{
    if (from > 63 || to > 63 || !IsBlackMovePinFree(position, from, to))
        return false;
    const int tf = FileOf(to), tr = RankOf(to);
    uint8_t attackers[40];
    const int a = position.CollectLegalWhiteAttackers(tf, tr, attackers) + (to != position.WhiteKingSquare() ? 1 : 0);
    if (a == 0)
        return true;
    const uint8_t n = position.CollectLegalBlackAttackers(tf, tr, attackers);
    int d = n;
    for (int i = 0; i < n; ++i)
        if ((attackers[i] & 63) == from)
            --d;
    const int k = to != position.BlackKingSquare() ? 1 : 0;
    if (d + k == 0)
        return false;
    return !(d == 0 && (a != 1 || k == 0));
}
