// What White's pawns and bishops can do to one square, whether a Black piece on a square would be pinned, White's
// movable pawns, and the open, unguarded file below a square.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

uint8_t FindWhitePawnCapturingOn(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank) || rank <= 1 || position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 255;
    uint8_t found = 255;
    for (int pf = file - 1; pf <= file + 1; pf += 2) {
        if (pf < 0 || pf > 7)
            continue;
        const uint8_t s = Square(pf, rank - 1);
        if (position.m_board[s] == WP && IsWhiteMovePinFree(position, s, Square(file, rank)))
            found = found == 255 ? s : 64;
    }
    return found;
}

bool IsPinnedToBlackKingAt(const TChessboard& position, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (square > 63 || (f == kf && r == kr) || !AreAligned(f, r, kf, kr)
        || !IsPathEmpty(position.m_board, f, r, kf, kr))
        return false;
    const int df = (f > kf) - (f < kf), dr = (r > kr) - (r < kr);
    const int s = FirstPieceOnRay(position.m_board, f, r, df, dr);
    if (s < 0)
        return false;
    const uint8_t lineBits = WHITE | (df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
    return (position.m_board[s] & lineBits) == lineBits;
}

bool CanWhiteBishopMoveTo(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank) || position.m_byPieceCount[PC_WHITE_BISHOPS] == 0)
        return false;
    constexpr int FileSteps[4] = {-1, -1, 1, 1}, RankSteps[4] = {-1, 1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        const int s = FirstPieceOnRay(position.m_board, file, rank, FileSteps[i], RankSteps[i]);
        if (s >= 0 && position.m_board[s] == WB
            && IsWhiteMovePinFree(position, static_cast<uint8_t>(s), Square(file, rank)))
            return true;
    }
    return false;
}

uint8_t CountMovableWhitePawns(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 0;
    uint8_t count = 0;
    for (uint8_t s = 8; s < 56; ++s) {
        if (position.m_board[s] != WP)
            continue;
        const uint8_t ahead = s + 8;
        bool movable = position.m_board[ahead] == EMPTY && IsWhiteMovePinFree(position, s, ahead);
        for (int dx = -1; dx <= 1 && !movable; dx += 2) {
            if (!IsOnBoard(FileOf(s) + dx, RankOf(s) + 1))
                continue;
            const uint8_t t = static_cast<uint8_t>(ahead + dx);
            const uint8_t code = position.m_board[t];
            movable = (code & BLACK) != 0 && code != BK && IsWhiteMovePinFree(position, s, t);
        }
        count += movable;
    }
    return count;
}

bool IsFileBelowEmptyAndUnguarded(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    const int f = FileOf(square);
    for (int r = RankOf(square) - 1; r >= 0; --r)
        if (position.m_board[Square(f, r)] != EMPTY || position.IsSquareAttackedByWhite(f, r))
            return false;
    return true;
}
