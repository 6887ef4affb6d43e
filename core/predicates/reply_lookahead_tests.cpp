// The look-ahead tests of the reply ordering: Black's mate in two on a colour-flipped copy, White moves that are
// safe from Black's mating counter-play, the Black king's unattacked walk, and a Black pawn's promotion after a
// checking reply.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

bool HasWhiteLegalEvasion(const TChessboard& p)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t n = p.GenerateWhiteEvasions(moves);
    return FilterLegalWhiteMoves(p, moves, n) != 0;
}

uint8_t MirrorSquare(uint8_t square) { return square < 64 ? static_cast<uint8_t>(square ^ 56) : square; }

} // namespace

bool CanBlackMateInTwo(TChessboard& position)
{
    TTrialSlot slot(position);
    TChessboard& flipped = slot.Copy();
    FlipBoardColours(flipped);
    // The last move mirrored with the board, so that a double step just made keeps its en-passant meaning.
    flipped.m_lastMove.from = MirrorSquare(flipped.m_lastMove.from);
    flipped.m_lastMove.to = MirrorSquare(flipped.m_lastMove.to);
    flipped.m_wPliesLeft = 3;
    if (!flipped.RecountPosition(true))
        return false;
    flipped.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_DONTLETFIGUREUNBLOCK);
    flipped.m_wStateFlags &= static_cast<uint16_t>(~SF_WRONG_BISHOP);
    flipped.m_dwHeurParams = flipped.ComputeHeurParams();
    return MatesInTwo(flipped);
}

bool HasWhiteMoveAvoidingBlackMateInTwo(TChessboard& position)
{
    return AnyWhiteTrialMove(position, [](TChessboard& child) { return !CanBlackMateInTwo(child); });
}

bool HasWhiteMoveSafeFromBlackMatingCheck(TChessboard& position)
{
    return AnyWhiteTrialMove(position, [](TChessboard& child) {
        TMove checks[MOVE_BUFFER];
        const uint8_t n = child.GenerateBlackCheckingMoves(checks);
        TTrialSlot slot(child);
        for (int i = 0; i < n; ++i) {
            const uint8_t made = slot.MakeBlack(checks[i]);
            if (made == 0)
                continue;
            if ((made & 0x80) != 0)
                return false;
            const TChessboard& after = slot.Child();
            if (after.m_chWhiteKingChecker >= 0 && !HasWhiteLegalEvasion(after))
                return false;
        }
        return true;
    });
}

bool CanBlackKingWalkUnattacked(const TChessboard& position, int steps, int file, int rank)
{
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || position.IsSquareAttackedByWhite(f, r))
                continue;
            if (steps <= 1 ? CountBlackKingFlightsFrom(position, f, r) > 3
                           : CanBlackKingWalkUnattacked(position, steps - 1, f, r))
                return true;
        }
    }
    return false;
}

bool CanBlackPawnPromoteUnstoppedAfterCheck(TChessboard& position, int square)
{
    if (position.m_chWhiteKingChecker < 0 || square < 0 || square >= 16 || position.m_board[square] != BP)
        return false;
    const uint8_t s = static_cast<uint8_t>(square);
    const int f = FileOf(s), r = RankOf(s);
    if (r != 1)
        return false;
    int promotion = -1;
    if ((position.m_board[Square(f, 0)] & WHITE) == 0 && position.m_board[Square(f, 0)] == EMPTY)
        promotion = Square(f, 0);
    else if (f > 0 && (position.m_board[Square(f - 1, 0)] & WHITE) != 0)
        promotion = Square(f - 1, 0);
    else if (f < 7 && (position.m_board[Square(f + 1, 0)] & WHITE) != 0)
        promotion = Square(f + 1, 0);
    if (promotion < 0)
        return false;
    const int pf = promotion & 7, pr = promotion >> 3;
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    if (AreAligned(pf, pr, wf, wr))
        return false;
    if (IsWhiteKingNextTo(position, f, r) && !position.IsSquareAttackedByBlack(f, r))
        return false;
    const uint8_t last = position.m_lastMove.to;
    if (last > 63 || !AreAligned(FileOf(last), RankOf(last), pf, pr))
        return false;
    if (KingDistance(FileOf(last), RankOf(last), pf, pr) <= 1) {
        TemporaryPieceRemoval lifted(position, s);
        if (!position.IsSquareAttackedByBlack(pf, pr))
            return false;
    }
    if (KingDistance(wf, wr, pf, pr) > 2)
        return true;
    TSquareList common;
    common.Clear();
    ListCommonNeighbourSquares(position.WhiteKingSquare(), static_cast<uint8_t>(promotion), common);
    for (int i = 0; i < common.m_byCount; ++i) {
        const uint8_t c = common.m_bySquares[i];
        if (!position.IsSquareAttackedByBlack(FileOf(c), RankOf(c)))
            return false;
    }
    return true;
}
