// Small position tests of the special heuristics, the cut test, the node filter and the make-move routines.
#include <cstdlib>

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

bool TChessboard::IsSquareAttackedByWhiteXRay(int file, int rank) const
{
    if (KingDistance(file, rank, m_byWhiteKingFile, m_byWhiteKingRank) == 1)
        return true;
    for (int df : {-1, 1})
        if (IsOnBoard(file + df, rank - 1) && m_board[Square(file + df, rank - 1)] == WP)
            return true;
    const uint8_t target = Square(file, rank);
    const uint8_t row = KnightJumps.m_byRow[target];
    for (int i = 0; i < KnightJumps.m_byCount[row]; ++i)
        if (m_board[target + KnightJumps.m_chOffsets[row][i]] == WN)
            return true;

    if (m_bPieceSquaresValid) {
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
                const uint8_t code = m_board[Square(f, r)];
                if (code == EMPTY)
                    continue;
                if ((code & BLACK) || code == WP || ++between > 1)
                    return false;
            }
            return true;
        };
        if (m_byPieceCount[PC_WHITE_QUEENS] != 0 && seesThrough(m_byWhiteQueenSquare, true, true))
            return true;
        for (int i = 0; i < m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i)
            if (seesThrough(m_byWhiteRookSquares[i], true, false))
                return true;
        for (int i = 0; i < m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            if (seesThrough(m_byWhiteBishopSquares[i], false, true))
                return true;
        return false;
    }
    for (const auto& d : DIRECTIONS) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        for (int f = file + d[0], r = rank + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = m_board[Square(f, r)];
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

bool TChessboard::HasPieceValuedBelow(int count, const uint8_t* squares, int value) const
{
    for (int i = 0; i < count; ++i)
        if (squares[i] < 64 && MaterialValue(m_board[squares[i]]) < value)
            return true;
    return false;
}

bool TChessboard::IsBlackQueenNearlyTrapped(uint8_t square) const
{
    if (square >= 64 || m_board[square] != BQ)
        return false;
    int moves = 0;
    for (const auto& d : DIRECTIONS)
        for (int f = FileOf(square) + d[0], r = RankOf(square) + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = m_board[Square(f, r)];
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

uint8_t TChessboard::GetLoneUndefendedBlackPawnAttacker(uint8_t square) const
{
    uint8_t attackers[40];
    if (CollectLegalBlackAttackersWithKingXRay(FileOf(square), RankOf(square), attackers) != 1)
        return 0;
    const uint8_t from = attackers[0] & 63;
    if (m_board[from] != BP || IsSquareAttackedByBlack(FileOf(from), RankOf(from)))
        return 0;
    return from;
}

bool TChessboard::HasTrackedPieceFreePathToLastRank(uint8_t square) const
{
    if (m_pSearchContext == nullptr)
        return false;
    const TSquareList& tracked = m_pSearchContext->m_state.m_byKeySquareLists[2];
    for (int i = 0; i < tracked.m_byCount; ++i) {
        const uint8_t now = TrackRootPieceSquare(tracked.m_bySquares[i]);
        if (now >= 64 || std::abs(FileOf(now) - FileOf(square)) > 1)
            continue;
        const int f = FileOf(now);
        bool free = true;
        for (int r = RankOf(now) + 1; r < 8 && free; ++r) {
            const uint8_t code = m_board[Square(f, r)];
            if (code != EMPTY && code != WK)
                free = false;
            else if (r >= RankOf(now) + 2)
                for (int df : {-1, 1})
                    if (IsOnBoard(f + df, r) && m_board[Square(f + df, r)] == BP)
                        free = false;
        }
        if (free)
            return true;
    }
    return false;
}

bool TChessboard::CanWhiteCaptureCheckingPiece() const
{
    const int checker = m_chWhiteKingChecker;
    if (checker < 0 || checker >= 64 || checker != m_lastMove.to)
        return false;
    const int cf = checker & 7, cr = checker >> 3;
    if (KingDistance(cf, cr, m_byWhiteKingFile, m_byWhiteKingRank) == 1 &&
        !IsSquareAttackedByBlackWithout(cf, cr, WhiteKingSquare()))
        return true;
    uint8_t attacker;
    return FindLegalWhiteAttacker(cf, cr, &attacker);
}

void TChessboard::ListPinnedWhiteOfficers(TSquareList& out) const
{
    auto test = [&](uint8_t square) {
        if (square < 64 && IsWhitePiecePinned(FileOf(square), RankOf(square)))
            out.AddUnique(square);
    };
    if (m_bPieceSquaresValid) {
        for (int i = 0; i < m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i)
            test(m_byWhiteRookSquares[i]);
        for (int i = 0; i < m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            test(m_byWhiteBishopSquares[i]);
        for (int i = 0; i < m_byPieceCount[PC_WHITE_KNIGHTS] && i < 2; ++i)
            test(m_byWhiteKnightSquares[i]);
        return;
    }
    for (int sq = 0; sq < 64; ++sq)
        if (m_board[sq] == WR || m_board[sq] == WB || m_board[sq] == WN)
            test(static_cast<uint8_t>(sq));
}

bool TChessboard::IsPinnedImmobileToBlackKing(int file, int rank) const
{
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    if (!AreAligned(kf, kr, file, rank))
        return false;
    const uint8_t piece = m_board[Square(file, rank)];
    const bool diagonal = AreDiagonal(kf, kr, file, rank);
    if (diagonal ? (piece & KIND_BISHOP) != 0 : (piece & KIND_ROOK) != 0)
        return false; // it can move along the pin line
    if (piece == BP && file == kf && rank > 0 && m_board[Square(file, rank - 1)] == EMPTY)
        return false; // the pawn advances along the king's file
    if (!IsPathEmpty(m_board, kf, kr, file, rank))
        return false;
    const int beyond = FirstPieceOnRay(m_board, file, rank, Sign(file - kf), Sign(rank - kr));
    const uint8_t mask = diagonal ? 0x44 : 0x48;
    return beyond >= 0 && (m_board[beyond] & mask) == mask;
}

bool TChessboard::IsCaptureOfPinnedWhitePieceUnanswered() const
{
    const uint8_t t = m_lastMove.to;
    if (t >= 64 || m_pParent == nullptr || !m_pParent->IsWhitePiecePinned(FileOf(t), RankOf(t)))
        return true;
    uint8_t attackers[40];
    const uint8_t n = CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(t), RankOf(t), attackers);
    if (n == 0)
        return true;
    if (n > 1 || m_board[attackers[0] & 63] != WK)
        return false;
    return IsSquareAttackedByBlack(FileOf(t), RankOf(t));
}

