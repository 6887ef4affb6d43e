// The count of White's mobile pieces of the heuristics' relaxation, and the guard of a square by a listed figure.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// The search context's figure list of SH_DONTLETFIGUREUNBLOCK (no context: none).
int ListedFigureCount(const TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return 0;
    const uint8_t count = p.m_pSearchContext->m_state.m_byTrackedPieceCount;
    return count < 8 ? count : 8;
}

// White to move: the White pieces that can move (step 4 of the count).
uint8_t CountMobileWhitePiecesToMove(TChessboard& p)
{
    // White's move answers Black's pass made in check: the piece that gave that check could take the king.
    const TChessboard* parent = p.m_pParent;
    const bool passInCheck = parent != nullptr && p.m_lastMove.from == p.m_lastMove.to && parent->m_chBlackKingChecker >= 0;
    const bool figuresListed = ListedFigureCount(p) != 0;
    uint8_t count = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if ((p.m_board[sq] & WHITE) == 0)
            continue;
        // Held by a Black pawn in front that a listed figure guards.
        if (sq < 48 && p.m_board[sq + 8] == BP && figuresListed && IsSquareGuardedByListedFigure(p, sq + 8))
            continue;
        if (passInCheck && sq == parent->m_chBlackKingChecker) {
            ++count;
            continue;
        }
        TMove moves[32];
        uint8_t n = p.GenerateWhitePieceMoves(sq, moves);
        if (IsOnlyMoveOntoHeldFigure(p, moves, n))
            continue;
        if (FilterLegalWhiteMoves(p, moves, n) != 0)
            ++count;
    }
    return count;
}

} // namespace

bool IsOnlyMoveOntoHeldFigure(const TChessboard& p, const TMove* moves, uint8_t count)
{
    if (count != 1 || (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0)
        return false;
    const uint8_t to = moves[0].to;
    bool listed = false;
    for (uint8_t m : p.m_byMovedBlackPieces)
        listed = listed || m == to;
    return listed && !CanBlackPieceMoveLegally(p, FileOf(to), RankOf(to))
           && p.IsSquareAttackedByBlackIgnoringKing(FileOf(to), RankOf(to));
}

bool IsSquareGuardedByListedFigure(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const int n = ListedFigureCount(p);
    const int f = FileOf(square), r = RankOf(square);
    for (int i = 0; i < n; ++i) {
        const uint8_t s = p.m_pSearchContext->m_state.m_byTrackedPieceSquaresAux[i];
        if (s > 63 || s == square)
            continue;
        const int df = FileOf(s) - f, dr = RankOf(s) - r;
        const uint8_t kind = p.m_board[s] & KIND_MASK;
        if (kind == KIND_KNIGHT) {
            if (df * df + dr * dr == 5)
                return true;
            continue;
        }
        if (KingDistance(FileOf(s), RankOf(s), f, r) != 1)
            continue;
        const bool diagonal = df != 0 && dr != 0;
        if ((diagonal && (kind & KIND_BISHOP) != 0) || (!diagonal && (kind & KIND_ROOK) != 0))
            return true;
    }
    return false;
}

uint8_t CountMobileWhitePiecesPlain(TChessboard& position)
{
    uint8_t count = 0;
    AfterBlackPass(position, [&count](TChessboard& p) {
        count = CountMobileWhitePiecesToMove(p);
        return true;
    });
    return count;
}

uint8_t CountMobileWhitePieces(TChessboard& position)
{
    TChessboard& p = position;
    if (!p.IsWhiteToMove() || p.m_chWhiteKingChecker < 0)
        return CountMobileWhitePiecesPlain(p);
    // In check: the count after the first legal step of the king (and Black's pass).
    TMove moves[32];
    const uint8_t n = FilterLegalWhiteMoves(p, moves, p.GenerateWhitePieceMoves(p.WhiteKingSquare(), moves));
    if (n == 0)
        return 0;
    TTrialSlot slot(p);
    for (int i = 0; i < n; ++i)
        if (slot.MakeWhite(moves[i]) != 0)
            return CountMobileWhitePiecesPlain(slot.Child());
    return CountMobileWhitePiecesToMove(p);
}
