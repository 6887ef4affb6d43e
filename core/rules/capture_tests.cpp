// Small capture and line tests of the mate tests (the Black pass is in make_move.cpp).
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

bool TChessboard::CanBlackCaptureOn(int file, int rank) const
{
    if (std::abs(m_byBlackKingFile - file) <= 1 && std::abs(m_byBlackKingRank - rank) <= 1 &&
        !IsSquareAttackedByWhite(file, rank))
        return true;
    uint8_t attacker;
    return FindLegalBlackAttacker(file, rank, &attacker);
}

bool TChessboard::IsMoveAlongDirection(const TMove& move, int fileStep, int rankStep)
{
    const int fd = FileOf(move.to) - FileOf(move.from);
    const int rd = RankOf(move.to) - RankOf(move.from);
    if (fd != 0 && rd != 0 && std::abs(fd) != std::abs(rd))
        return false;
    const int sf = board_lines::Sign(fd), sr = board_lines::Sign(rd);
    return (sf == fileStep && sr == rankStep) || (sf == -fileStep && sr == -rankStep);
}
