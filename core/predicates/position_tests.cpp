// Small position tests of the special heuristics, the cut test, the node filter and the make-move routines.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"

using namespace board_lines;

namespace {

constexpr int DIRECTIONS[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// The White line piece on `square` moves along the line from it to the target (straight or diagonal).
bool MovesAlong(uint8_t code, bool diagonal)
{
    return (code & WHITE) && (code & (diagonal ? KIND_BISHOP : KIND_ROOK)) && (code & KIND_MASK) != KIND_PAWN &&
           (code & KIND_MASK) != KIND_KNIGHT && (code & KIND_MASK) != KIND_KING;
}

} // namespace

bool IsSquareAttackedByWhiteXRay(const TChessboard& position, int file, int rank)
{
    if (KingDistance(file, rank, position.m_byWhiteKingFile, position.m_byWhiteKingRank) == 1)
        return true;
    for (int df : {-1, 1})
        if (IsOnBoard(file + df, rank - 1) && position.m_board[Square(file + df, rank - 1)] == WP)
            return true;
    const uint8_t target = Square(file, rank);
    const uint8_t row = KnightJumps.m_byRow[target];
    for (int i = 0; i < KnightJumps.m_byCount[row]; ++i)
        if (position.m_board[target + KnightJumps.m_chOffsets[row][i]] == WN)
            return true;

    if (position.m_bPieceSquaresValid) {
        // From the target towards each listed line piece: one White piece other than a pawn may stand between.
        auto seesThrough = [&](uint8_t square, bool straight, bool diagonal) {
            if (square >= 64)
                return false;
            const int pf = FileOf(square), pr = RankOf(square);
            const bool isDiagonal = AreDiagonal(file, rank, pf, pr);
            if (!((straight && AreStraight(file, rank, pf, pr)) || (diagonal && isDiagonal)))
                return false;
            const int sf = Sign(pf - file), sr = Sign(pr - rank);
            int between = 0;
            for (int f = file + sf, r = rank + sr; f != pf || r != pr; f += sf, r += sr) {
                const uint8_t code = position.m_board[Square(f, r)];
                if (code == EMPTY)
                    continue;
                if ((code & BLACK) || code == WP || ++between > 1)
                    return false;
            }
            return true;
        };
        if (position.m_byPieceCount[PC_WHITE_QUEENS] != 0 && seesThrough(position.m_byWhiteQueenSquare, true, true))
            return true;
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i)
            if (seesThrough(position.m_byWhiteRookSquares[i], true, false))
                return true;
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            if (seesThrough(position.m_byWhiteBishopSquares[i], false, true))
                return true;
        return false;
    }
    for (const auto& d : DIRECTIONS) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        for (int f = file + d[0], r = rank + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = position.m_board[Square(f, r)];
            if (code == EMPTY)
                continue;
            if ((code & BLACK) || code == WP)
                break;
            if (MovesAlong(code, diagonal))
                return true;
        }
    }
    return false;
}

bool HasPieceValuedBelow(const TChessboard& position, int count, const uint8_t* squares, int value)
{
    for (int i = 0; i < count; ++i)
        if (squares[i] < 64 && MaterialValue(position.m_board[squares[i]]) < value)
            return true;
    return false;
}

bool IsBlackQueenNearlyTrapped(const TChessboard& position, uint8_t square)
{
    if (square >= 64 || position.m_board[square] != BQ)
        return false;
    int moves = 0;
    for (const auto& d : DIRECTIONS)
        for (int f = FileOf(square) + d[0], r = RankOf(square) + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = position.m_board[Square(f, r)];
            if (code == EMPTY) {
                ++moves;
                continue;
            }
            if (!(code & BLACK))
                ++moves;
            break;
        }
    return moves < 3;
}

uint8_t GetLoneUndefendedBlackPawnAttacker(const TChessboard& position, uint8_t square)
{
    uint8_t attackers[40];
    if (position.CollectLegalBlackAttackersWithKingXRay(FileOf(square), RankOf(square), attackers) != 1)
        return 0;
    const uint8_t from = attackers[0] & 63;
    if (position.m_board[from] != BP || position.IsSquareAttackedByBlack(FileOf(from), RankOf(from)))
        return 0;
    return from;
}

bool HasTrackedPieceFreePathToLastRank(const TChessboard& position, uint8_t square)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    const TSquareList& tracked = position.m_pSearchContext->m_state.m_byKeySquareLists[2];
    for (int i = 0; i < tracked.m_byCount; ++i) {
        const uint8_t now = position.TrackRootPieceSquare(tracked.m_bySquares[i]);
        if (now >= 64 || std::abs(FileOf(now) - FileOf(square)) > 1)
            continue;
        const int f = FileOf(now);
        bool free = true;
        for (int r = RankOf(now) + 1; r < 8 && free; ++r) {
            const uint8_t code = position.m_board[Square(f, r)];
            if (code != EMPTY && code != WK)
                free = false;
            else if (r >= RankOf(now) + 2)
                for (int df : {-1, 1})
                    if (IsOnBoard(f + df, r) && position.m_board[Square(f + df, r)] == BP)
                        free = false;
        }
        if (free)
            return true;
    }
    return false;
}

bool CanWhiteCaptureCheckingPiece(const TChessboard& position)
{
    const int checker = position.m_chWhiteKingChecker;
    if (checker < 0 || checker >= 64 || checker != position.m_lastMove.to)
        return false;
    const int cf = checker & 7, cr = checker >> 3;
    if (KingDistance(cf, cr, position.m_byWhiteKingFile, position.m_byWhiteKingRank) == 1 &&
        !position.IsSquareAttackedByBlackWithout(cf, cr, position.WhiteKingSquare()))
        return true;
    uint8_t attacker;
    return position.FindLegalWhiteAttacker(cf, cr, &attacker);
}

void ListPinnedWhiteOfficers(const TChessboard& position, TSquareList& out)
{
    auto test = [&](uint8_t square) {
        if (square < 64 && position.IsWhitePiecePinned(FileOf(square), RankOf(square)))
            out.AddUnique(square);
    };
    if (position.m_bPieceSquaresValid) {
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i)
            test(position.m_byWhiteRookSquares[i]);
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            test(position.m_byWhiteBishopSquares[i]);
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_KNIGHTS] && i < 2; ++i)
            test(position.m_byWhiteKnightSquares[i]);
        return;
    }
    for (int sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == WR || position.m_board[sq] == WB || position.m_board[sq] == WN)
            test(static_cast<uint8_t>(sq));
}

bool IsPinnedImmobileToBlackKing(const TChessboard& position, int file, int rank)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (!AreAligned(kf, kr, file, rank))
        return false;
    const uint8_t piece = position.m_board[Square(file, rank)];
    const bool diagonal = AreDiagonal(kf, kr, file, rank);
    if (diagonal ? (piece & KIND_BISHOP) != 0 : (piece & KIND_ROOK) != 0)
        return false; // it can move along the pin line
    if (piece == BP && file == kf && rank > 0 && position.m_board[Square(file, rank - 1)] == EMPTY)
        return false; // the pawn advances along the king's file
    if (!IsPathEmpty(position.m_board, kf, kr, file, rank))
        return false;
    const int beyond = FirstPieceOnRay(position.m_board, file, rank, Sign(file - kf), Sign(rank - kr));
    const uint8_t mask = diagonal ? 0x44 : 0x48;
    return beyond >= 0 && (position.m_board[beyond] & mask) == mask;
}

bool IsCaptureOfPinnedWhitePieceUnanswered(const TChessboard& position)
{
    const uint8_t t = position.m_lastMove.to;
    if (t >= 64 || position.m_pParent == nullptr || !position.m_pParent->IsWhitePiecePinned(FileOf(t), RankOf(t)))
        return true;
    uint8_t attackers[40];
    const uint8_t n = position.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(t), RankOf(t), attackers);
    if (n == 0)
        return true;
    if (n > 1 || position.m_board[attackers[0] & 63] != WK)
        return false;
    return position.IsSquareAttackedByBlack(FileOf(t), RankOf(t));
}

