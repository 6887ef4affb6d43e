// The features of a node that the static scoring pass reads, computed once before its walk over the candidates.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "heuristics/static_scoring.h"

namespace {

bool OnRim(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

} // namespace

bool IsLowBlackPawnPinned(const TChessboard& p, uint8_t pawn, bool fileCounts)
{
    const int f = FileOf(pawn), r = RankOf(pawn);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const bool line = (fileCounts && f == kf) || r == kr || std::abs(f - kf) == std::abs(r - kr);
    if (!line)
        return false;
    if (OnRim(f, r)) {
        // On the rim only a pin along the Black king's own rim line counts, the king on the edge.
        const bool kingOnEdge = ((p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3) == 0;
        const bool sameRimLine = ((f == 0 || f == 7) && f == kf) || ((r == 0 || r == 7) && r == kr);
        if (!kingOnEdge || !sameRimLine)
            return false;
    }
    return p.IsPinnedToBlackKing(f, r);
}

void ComputeStaticNodeFeatures(TChessboard& p, const TNodeFilterState& state, TStaticNodeFeatures& features)
{
    features = TStaticNodeFeatures{};
    features.m_byWhiteOfficers = state.m_byWhiteOfficers;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    features.m_bBlackKingInCorner = (kf % 7 == 0 && kr % 7 == 0) ? 1 : 0;
    features.m_byBlackKingEdgeDistance = static_cast<uint8_t>((p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3);
    if (p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker < 64)
        features.m_chWhiteCheckerPiece = static_cast<int8_t>(p.m_board[p.m_chWhiteKingChecker]);

    // The mobile low Black pawn: can White meet its advance, and does White attack it?
    const uint8_t low = FindMobileLowBlackPawn(p);
    if (low >= 64)
        return;
    const int f = FileOf(low), r = RankOf(low);
    features.m_chLowPawn = static_cast<int8_t>(low);
    features.m_byLowPawnFile = static_cast<uint8_t>(f);
    features.m_byLowPawnRank = static_cast<uint8_t>(r);
    features.m_bLowPawnCovered = p.IsSquareAttackedByWhite(f, r) ? 1 : 0;
    const uint8_t front = static_cast<uint8_t>(low - 8);
    uint8_t attackers[40];
    uint8_t n;
    if (r == 1) {
        TChessboard lifted = p;
        lifted.m_board[low] = EMPTY;
        --lifted.m_byPieceCount[PC_BLACK_PAWNS];
        n = lifted.CollectLegalWhiteAttackersWithKing(f, r - 1, attackers);
    } else {
        n = p.CollectLegalWhiteAttackersWithKing(f, r - 1, attackers);
    }
    const bool advances = n < 2 && p.m_board[front] == EMPTY && !IsLowBlackPawnPinned(p, low, true)
                          && (n == 0 || (attackers[0] == p.WhiteKingSquare()
                                         && p.IsSquareAttackedByBlackWithout(f, r - 1, low)));
    features.m_bLowPawnStoppable = advances ? 0 : 1;
}
