// Can Black take a White piece: after a White move played in place on the position, and on the square of the
// piece that has just moved next to the Black king.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// The capture test out of check (or in check from the square itself): the king next to the square while White
// leaves it uncovered, another Black piece legally, or en passant of a pawn that the move put there by a double
// step.
bool CanBlackTakeAfter(const TChessboard& p, uint8_t square, const TMove& move)
{
    const int f = FileOf(square), r = RankOf(square);
    if (KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) < 2 && !p.IsSquareAttackedByWhite(f, r))
        return true;
    uint8_t entry;
    if (p.FindLegalBlackAttacker(f, r, &entry))
        return true;
    if (p.m_board[square] != WP || move.to != square || move.to - move.from != 16)
        return false;
    for (int bf = f - 1; bf <= f + 1; bf += 2) {
        if (bf < 0 || bf > 7 || p.m_board[Square(bf, r)] != BP)
            continue;
        if (!p.DoesBlackMoveExposeKing(MakeMove(Square(bf, r), static_cast<uint8_t>(square - 8))))
            return true;
    }
    return false;
}

} // namespace

bool CanBlackCaptureAfterWhiteMove(TChessboard& position, uint8_t square, TMove move)
{
    if (square > 63 || move.from > 63 || move.to > 63 || move.from == move.to)
        return false;
    TChessboard& p = position;
    const uint8_t moving = p.m_board[move.from];
    const uint8_t kind = move.PromotionKind();
    const bool enPassant = moving == WP && FileOf(move.from) != FileOf(move.to) && p.m_board[move.to] == EMPTY;
    const bool castles = moving == WK && std::abs(FileOf(move.to) - FileOf(move.from)) == 2;
    // The guard restores all of the record when the test ends, whatever else changed below.
    TInPlaceMove played(p, move.from, move.to, kind != 0 ? static_cast<uint8_t>(WHITE | kind) : moving);
    if (castles) {
        const bool shortSide = FileOf(move.to) == 6;
        const uint8_t rookFrom = shortSide ? 7 : 0, rookTo = shortSide ? 5 : 3;
        if (p.m_board[rookFrom] == WR) {
            LiftPieceCounters(p, WR, rookFrom);
            p.m_board[rookFrom] = EMPTY;
            p.PutPiece(rookTo, WR);
        }
    }
    if (enPassant) {
        const uint8_t victim = Square(FileOf(move.to), RankOf(move.from));
        if (p.m_board[victim] == BP) {
            p.m_board[victim] = EMPTY;
            LiftPieceCounters(p, BP, victim);
        }
    }
    uint8_t attackers[36];
    const uint8_t count = p.CollectWhiteAttackersPinMarked(p.m_byBlackKingFile, p.m_byBlackKingRank, attackers);
    p.m_chBlackKingChecker = count == 0 ? -1 : count == 1 ? static_cast<int8_t>(attackers[0] & 0x3F) : 64;
    const int f = FileOf(square), r = RankOf(square);
    if (p.m_chBlackKingChecker >= 0 && p.m_chBlackKingChecker != square)
        return KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1
               && !p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare());
    return CanBlackTakeAfter(p, square, move);
}

bool IsMovedWhitePieceSafeNearBlackKing(const TChessboard& position)
{
    const uint8_t t = position.m_lastMove.to;
    if (t > 63 || position.m_board[t] == EMPTY || position.m_lastMove.from == t)
        return false;
    if (KingDistance(FileOf(t), RankOf(t), position.m_byBlackKingFile, position.m_byBlackKingRank) > 3)
        return false;
    return !position.CanBlackTakeWhitePieceOn(t);
}
