// Useful moves of a Black piece.
#include "heuristics/useful_black_moves.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "heuristics/trial_moves.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

// Not yet complete: White's capture of a Black queen on a diagonal that the Black move opened belongs to the
// collectors of the problem analysis, which are not built; no such capture is known.
bool CanWhiteCaptureBlackQueenOnOpenedDiagonal(const TChessboard& /*position*/) { return false; }

// Not yet complete: the rank of Black's gainful recapture of the piece White has just moved belongs to the
// exchange tests of the candidate trials, which are not built; no gainful recapture is known (0).
uint8_t RateBlackRecapture(const TChessboard& /*position*/, int /*flag*/) { return 0; }

bool IsCaptureOrEnPassant(const TChessboard& p, const TMove& m)
{
    return p.m_board[m.to] != EMPTY || (p.m_board[m.from] == BP && FileOf(m.from) != FileOf(m.to));
}

template <bool NotEnPrise, bool PawnAware, bool UnlessKingStuck>
bool UsefulBlackMove(TChessboard& p, uint8_t square, bool capturesOnly)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    for (int i = 0; i < n; ++i) {
        const TMove move = moves[i];
        if (capturesOnly && !IsCaptureOrEnPassant(p, move))
            continue;
        TChessboard& child = CopyToChildSlot(p);
        TMove m = move;
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0)
            return true;
        bool loses = CanLastMovedPieceBeCaptured(child) || CanWhiteCaptureBlackQueenOnOpenedDiagonal(child)
                     || (NotEnPrise && IsLastMovedBlackPieceEnPrise(child));
        if constexpr (UnlessKingStuck)
            loses = loses && !DoesBlackKingKeepPlayAfterEveryWhiteMove(child);
        if (loses || HasWhiteMateInOne(child))
            continue;
        if constexpr (PawnAware) {
            const int tf = FileOf(move.to), tr = RankOf(move.to);
            uint8_t attackers[40];
            if (p.m_board[move.from] == BP && FileOf(move.from) == tf && p.CanWhitePawnCaptureOn(tf, tr)
                && child.CollectLegalWhiteAttackersWithKingXRay(tf, tr, attackers) >= 2) {
                if (child.IsSquareAttackedByBlackIgnoringKing(tf, tr))
                    return true;
                continue;
            }
        }
        return true;
    }
    return false;
}

// Black to move: the Black pieces with a useful move.
uint8_t CountUsefulToMove(TChessboard& p)
{
    const TChessboard* parent = p.m_pParent;
    const bool passInCheck = parent != nullptr && p.m_lastMove.from == p.m_lastMove.to && parent->m_chWhiteKingChecker >= 0;
    uint8_t count = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        if ((code & BLACK) == 0)
            continue;
        const bool pawn = code == BP;
        bool counts;
        if (passInCheck) {
            if (sq == parent->m_chWhiteKingChecker) {
                counts = true;
            } else {
                TMove moves[32];
                uint8_t n = 0, kept = 0;
                for (uint8_t i = 0, all = p.GenerateBlackPieceMoves(sq, moves); i < all; ++i)
                    if (!pawn || IsCaptureOrEnPassant(p, moves[i]))
                        moves[n++] = moves[i];
                kept = FilterLegalBlackMoves(p, moves, n);
                counts = kept != 0;
            }
        } else {
            counts = UsefulBlackMove<true, true, true>(p, sq, pawn);
        }
        count += counts ? 1 : 0;
    }
    return count;
}

} // namespace

bool HasUsefulBlackMove(TChessboard& position, uint8_t square, bool capturesOnly)
{
    return UsefulBlackMove<false, false, false>(position, square, capturesOnly);
}
bool HasUsefulBlackMoveNotEnPrise(TChessboard& position, uint8_t square, bool capturesOnly)
{
    return UsefulBlackMove<true, false, false>(position, square, capturesOnly);
}
bool HasUsefulBlackMovePawnAware(TChessboard& position, uint8_t square, bool capturesOnly)
{
    return UsefulBlackMove<false, true, false>(position, square, capturesOnly);
}
bool HasUsefulBlackMoveNotEnPrisePawnAware(TChessboard& position, uint8_t square, bool capturesOnly)
{
    return UsefulBlackMove<true, true, false>(position, square, capturesOnly);
}
bool HasUsefulBlackMoveUnlessKingStuck(TChessboard& position, uint8_t square, bool capturesOnly)
{
    return UsefulBlackMove<true, true, true>(position, square, capturesOnly);
}

bool DoesBlackKingKeepPlayAfterEveryWhiteMove(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return false;
    // True unless some legal White move leaves the king without play.
    return !trial_moves::AnyLegalWhiteMove(p, [](TChessboard& child, const TMove&) {
        const bool flights = CountBlackKingFlightsFrom(child, child.m_byBlackKingFile, child.m_byBlackKingRank) != 0;
        return !((flights && HasBlackPieceSafeMoveOnSquare(child, child.BlackKingSquare()))
                 || RateBlackRecapture(child, 1) != 0);
    });
}

uint8_t CountBlackPiecesWithUsefulMove(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return 0;
    if (!p.IsWhiteToMove())
        return CountUsefulToMove(p);
    if (p.m_chWhiteKingChecker >= 0)
        return 0;
    TChessboard& pass = CopyToChildSlot(p);
    return pass.MakeNullMoveAtWhiteKing() ? CountUsefulToMove(pass) : 0;
}
