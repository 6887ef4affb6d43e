// The node filter's safe-check test over its own candidate list.
#include "heuristics/safe_checks.h"

#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "search/search_support.h"

namespace {

using board_lines::AreAligned;
using board_lines::AreStraight;
using board_lines::FirstPieceOnRay;
using board_lines::IsPathEmpty;
using board_lines::KingDistance;
using board_lines::Sign;

// A White king step from the square uncovers a line piece's check on the Black king.
bool DoesKingStepUncoverCheck(const TChessboard& p, const TMove& move)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int ff = FileOf(move.from), fr = RankOf(move.from);
    if (!AreAligned(kf, kr, ff, fr) || !IsPathEmpty(p.m_board, kf, kr, ff, fr))
        return false;
    const int df = Sign(ff - kf), dr = Sign(fr - kr);
    if (TChessboard::IsMoveAlongDirection(move, df, dr))
        return false;
    const int behind = FirstPieceOnRay(p.m_board, ff, fr, df, dr);
    if (behind < 0)
        return false;
    const uint8_t code = p.m_board[behind];
    return code == WQ || code == (AreStraight(kf, kr, ff, fr) ? WR : WB);
}

// The White piece that has just moved to the square cannot be taken: not next to the Black king unless White
// protects it, and no Black piece other than the king can legally take it.
bool IsLandingSafe(const TChessboard& c, uint8_t to)
{
    const int tf = FileOf(to), tr = RankOf(to);
    if (KingDistance(tf, tr, c.m_byBlackKingFile, c.m_byBlackKingRank) == 1 && !c.IsSquareAttackedByWhite(tf, tr))
        return false;
    uint8_t attacker = 0;
    return !c.FindLegalBlackAttacker(tf, tr, &attacker);
}

// A pawn that has just stepped two squares can be taken en passant by a Black pawn beside it.
bool CanBeTakenEnPassant(const TChessboard& c, const TMove& move)
{
    if (c.m_board[move.to] != WP || RankOf(move.from) != 1 || RankOf(move.to) != 3)
        return false;
    const int tf = FileOf(move.to);
    for (int df = -1; df <= 1; df += 2) {
        if (!IsOnBoard(tf + df, 3) || c.m_board[Square(tf + df, 3)] != BP)
            continue;
        const TMove capture = MakeMove(Square(tf + df, 3), Square(tf, 2));
        if (!c.DoesBlackMoveExposeKing(capture))
            return true;
    }
    return false;
}

} // namespace

bool HasSafeCheckingCandidate(TChessboard& position, const TMove* candidates, int count)
{
    if (!position.IsWhiteToMove()) {
        TChessboard& passed = CopyToChildSlot(position);
        return passed.MakeNullMoveAtBlackKing() && HasSafeCheckingCandidate(passed, candidates, count);
    }
    for (int i = 0; i < count; ++i) {
        TMove move = candidates[i];
        if (move.from >= 64 || move.to >= 64 || move.from == move.to || position.m_board[move.from] == EMPTY)
            continue;
        if (position.m_board[move.from] == WK && !DoesKingStepUncoverCheck(position, move))
            continue;
        TChessboard& c = CopyToChildSlot(position);
        if (c.MakeWhiteMove(&move) == 0 || c.m_chBlackKingChecker < 0)
            continue;
        const int checker = c.m_chBlackKingChecker;
        if (checker == move.to || (checker == DOUBLE_CHECK && c.m_board[move.to] != WK)) {
            if (IsLandingSafe(c, move.to) && !CanBeTakenEnPassant(c, move))
                return true;
            continue;
        }
        const int tf = FileOf(move.to), tr = RankOf(move.to);
        if (KingDistance(tf, tr, c.m_byBlackKingFile, c.m_byBlackKingRank) != 1)
            return true;
        const uint8_t king = Square(c.m_byBlackKingFile, c.m_byBlackKingRank);
        c.m_board[king] = EMPTY;
        const bool guarded = c.IsSquareAttackedByWhiteScan(tf, tr);
        c.m_board[king] = BK;
        if (guarded)
            return true;
    }
    return false;
}
