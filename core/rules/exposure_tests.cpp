// Capture and exposure tests of the make-move routines: the Black king's flight squares, en-passant captures that
// expose the own king, and whether Black can take a White piece.
#include <cstdlib>

#include "core/rules/attacks_internal.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

using namespace board_lines;

namespace {

template <bool White>
bool DoesEnPassantOpenLine(const TChessboard& p, const TMove& move);

// An en-passant capture by a pawn of the side `White` leaves its own king attacked.
template <bool White>
bool DoesEnPassantExposeKing(const TChessboard& p, const TMove& move)
{
    const int kf = White ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = White ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    const int ff = FileOf(move.from), fr = RankOf(move.from);
    const int tf = FileOf(move.to), tr = RankOf(move.to);

    // The capturing pawn is pinned and the capture leaves the pin line. Beyond a pawn on an edge the line
    //    from the king leaves the board unless the king shares that edge.
    if (AreAligned(ff, fr, kf, kr) && (ff - tf) * (fr - kr) != (fr - tr) * (ff - kf)) {
        bool inner = ff >= 1 && ff <= 6;
        if ((inner || ff == kf) && (White ? p.IsPinnedToWhiteKing(ff, fr) : p.IsPinnedToBlackKing(ff, fr)))
            return true;
    }
    return DoesEnPassantOpenLine<White>(p, move);
}

// The en-passant capture takes both pawns off one line to the capturing side's king: the captured pawn shielded
// it on a diagonal, or both pawns shielded it on the king's rank. (On the file nothing opens: the capturing pawn
// lands on the captured pawn's file.)
template <bool White>
bool DoesEnPassantOpenLine(const TChessboard& p, const TMove& move)
{
    const int kf = White ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = White ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    const int fr = RankOf(move.from);
    const int cf = FileOf(move.to), cr = fr; // the captured pawn
    constexpr uint8_t enemyDiagonal = White ? 0x84 : 0x44;
    constexpr uint8_t enemyStraight = White ? 0x88 : 0x48;

    // The captured pawn shielded the king on a diagonal.
    if (AreDiagonal(kf, kr, cf, cr)) {
        if (IsPathEmpty(p.m_board, kf, kr, cf, cr)) {
            int beyond = FirstPieceOnRay(p.m_board, cf, cr, Sign(cf - kf), Sign(cr - kr));
            return beyond >= 0 && (p.m_board[beyond] & enemyDiagonal) == enemyDiagonal;
        }
        return false;
    }
    // Both pawns leave the king's rank: with the capturing pawn lifted, the captured one shielded the king.
    if (kr == cr && kf != cf) {
        const int lifted = move.from;
        if (!IsPathEmpty(p.m_board, kf, kr, cf, cr, lifted))
            return false;
        int beyond = FirstPieceOnRay(p.m_board, cf, cr, Sign(cf - kf), 0, lifted);
        return beyond >= 0 && (p.m_board[beyond] & enemyStraight) == enemyStraight;
    }
    return false;
}

inline bool IsBlackKingNextTo(const TChessboard& p, int file, int rank)
{
    return KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, file, rank) == 1;
}

} // namespace

bool TChessboard::HasBlackKingFlightSquare(int file, int rank) const
{
    const uint8_t lifted = static_cast<uint8_t>(file + 8 * rank);
    for (int r = rank - 1; r <= rank + 1; ++r)
        for (int f = file - 1; f <= file + 1; ++f) {
            if ((f == file && r == rank) || !IsOnBoard(f, r) || (m_board[f + 8 * r] & BLACK) != 0)
                continue;
            if (!IsSquareAttackedByWhiteWithBlackPieceLifted(*this, f, r, lifted))
                return true;
        }
    return false;
}

bool TChessboard::DoesWhiteMoveExposeKing(const TMove& move) const { return DoesEnPassantExposeKing<true>(*this, move); }

bool TChessboard::DoesBlackMoveExposeKing(const TMove& move) const { return DoesEnPassantExposeKing<false>(*this, move); }

bool TChessboard::DoesWhiteEnPassantExposeKing(const TMove& move) const
{
    return DoesEnPassantOpenLine<true>(*this, move);
}
bool TChessboard::DoesBlackEnPassantExposeKing(const TMove& move) const
{
    return DoesEnPassantOpenLine<false>(*this, move);
}

bool TChessboard::CanBlackTakeWhitePieceOn(uint8_t square) const
{
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t kingSquare = BlackKingSquare();
    // A king capture is tested with the king off its square, so that a line piece behind the king counts.
    const bool kingCanTake
        = IsBlackKingNextTo(*this, f, r) && !IsSquareAttackedByWhiteWithBlackPieceLifted(*this, f, r, kingSquare);
    if (m_chBlackKingChecker >= 0 && m_chBlackKingChecker != square)
        return kingCanTake;
    if (kingCanTake)
        return true;
    uint8_t entry;
    if (FindLegalBlackAttacker(f, r, &entry))
        return true;
    // En passant of a White pawn that has just made a double step onto the square.
    if (m_board[square] == WP && m_lastMove.to == square && r == 3 && m_lastMove.to - m_lastMove.from == 16) {
        for (int bf = f - 1; bf <= f + 1; bf += 2) {
            if (bf < 0 || bf > 7 || m_board[bf + 8 * r] != BP)
                continue;
            TMove capture = MakeMove(static_cast<uint8_t>(bf + 8 * r), static_cast<uint8_t>(square - 8));
            if (!DoesBlackMoveExposeKing(capture))
                return true;
        }
    }
    return false;
}

bool TChessboard::CanBlackCaptureWhiteQueenOrRook(uint8_t skipSquare) const
{
    const uint8_t target = m_byPieceCount[PC_WHITE_QUEENS] != 0 ? WQ : WR;
    for (int sq = 0; sq < 64; ++sq)
        if (m_board[sq] == target && sq != skipSquare && CanBlackTakeWhitePieceOn(static_cast<uint8_t>(sq)))
            return true;
    return false;
}
