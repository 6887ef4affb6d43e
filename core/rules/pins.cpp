// Pin tests: whether a square shields its king from an enemy line piece.
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/ray_tables.h"

using namespace board_lines;

namespace {

// The square (file, rank) shares a line with the king of `White ? White : Black`, the squares between are empty and
// the first piece beyond it, away from the king, is an enemy line piece of the line's kind. With UseCounters a
// line kind that the enemy does not have is skipped without a walk.
template <bool WhiteKing, bool UseCounters>
bool IsPinnedImpl(const TChessboard& p, int file, int rank);

// The enemy of the king has a piece that moves along such a line (a bishop or queen for a diagonal, a rook or
// queen for a straight line), by the piece counters.
template <bool WhiteKing>
bool EnemyHasLinePiece(const TChessboard& p, bool diagonal)
{
    constexpr int side = WhiteKing ? 1 : 0; // the enemy's counters
    const int lineKind = diagonal ? p.m_byPieceCount[PC_WHITE_BISHOPS + side] : p.m_byPieceCount[PC_WHITE_ROOKS + side];
    return lineKind + p.m_byPieceCount[PC_WHITE_QUEENS + side] != 0;
}

// The same test along the ray tables when the king and the square are both on the board.
template <bool WhiteKing, bool UseCounters>
bool IsPinnedOnBoard(const TChessboard& p, int square, int king)
{
    const int toKing = ray_tables::DirectionBetween(square, king);
    if (toKing < 0)
        return false;
    if (!ray_tables::IsBetweenEmpty(p.m_board, square, king, toKing))
        return false;
    const bool diagonal = !ray_tables::IsStraightDirection(toKing);
    constexpr uint8_t enemy = WhiteKing ? BLACK : WHITE;
    const uint8_t mask = enemy | (diagonal ? KIND_BISHOP : KIND_ROOK);
    if (UseCounters && !EnemyHasLinePiece<WhiteKing>(p, diagonal))
        return false;
    const int beyond = ray_tables::FirstOccupied(p.m_board, square, ray_tables::OppositeDirection(toKing));
    return beyond >= 0 && (p.m_board[beyond] & mask) == mask;
}

template <bool WhiteKing, bool UseCounters>
bool IsPinnedImpl(const TChessboard& p, int file, int rank)
{
    const int kf = WhiteKing ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = WhiteKing ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    if (IsOnBoard(kf, kr) && IsOnBoard(file, rank))
        return IsPinnedOnBoard<WhiteKing, UseCounters>(p, Square(file, rank), Square(kf, kr));
    // A king field off the board (no king): follow the lines square by square from where the fields point.
    if (!AreAligned(kf, kr, file, rank))
        return false;
    if (!IsPathEmpty(p.m_board, file, rank, kf, kr))
        return false;
    const bool diagonal = AreDiagonal(kf, kr, file, rank);
    constexpr uint8_t enemy = WhiteKing ? BLACK : WHITE;
    const uint8_t mask = enemy | (diagonal ? KIND_BISHOP : KIND_ROOK);
    if (UseCounters && !EnemyHasLinePiece<WhiteKing>(p, diagonal))
        return false;
    int beyond = FirstPieceOnRay(p.m_board, file, rank, Sign(file - kf), Sign(rank - kr));
    return beyond >= 0 && (p.m_board[beyond] & mask) == mask;
}

} // namespace

bool TChessboard::IsPinnedToBlackKing(int file, int rank) const { return IsPinnedImpl<false, true>(*this, file, rank); }

bool TChessboard::IsPinnedToWhiteKing(int file, int rank) const { return IsPinnedImpl<true, true>(*this, file, rank); }

bool TChessboard::IsSquarePinnedToBlackKing(uint8_t square) const
{
    if (square > 63)
        return false;
    return IsPinnedImpl<false, false>(*this, FileOf(square), RankOf(square));
}

bool TChessboard::IsLineClearWithPiecePlaced(int file1, int rank1, int file2, int rank2, uint8_t code,
                                             uint8_t square) const
{
    // A line needs two different aligned squares; anything else has no squares between to test.
    if (!AreAligned(file1, rank1, file2, rank2))
        return false;
    if (code != 0 && square < 64 && IsSquareBetween(square, static_cast<uint8_t>(file1 + 8 * rank1),
                                                    static_cast<uint8_t>(file2 + 8 * rank2)))
        return false;
    return IsPathEmpty(m_board, file1, rank1, file2, rank2);
}

bool HasBlackRookOrQueenOnSquares(const uint8_t* board, int count, const uint8_t* squares)
{
    for (int i = 0; i < count; ++i)
        if (squares[i] < 64 && (board[squares[i]] & 0x88) == 0x88)
            return true;
    return false;
}
