// The root preparation's view of the candidate trial.
#include "heuristics/node_filter.h"
#include "heuristics/root_preparation.h"

// Not yet complete: the solve-step member of the candidate trials (TryCandidateMoveAtSolveStep) is not built; the
// node filter's trial stands in. It counts Black's legal replies by kind and answers no reply by a short search,
// so the verdict is the number of legal replies, and neither a register mate nor a secondary risk is found.
uint16_t TryRootCandidate(TChessboard& node, const TMove& move, bool quick, bool pinnedOfficers,
                          TRootCandidateTrial& out)
{
    TCandidateTrial trial{};
    trial.m_move = move;
    const uint16_t verdict = NodeFilterServices().pfnTryCandidateMove(node, trial, quick, pinnedOfficers, false);
    out = TRootCandidateTrial{};
    out.m_bCheck = trial.m_bCheck;
    out.m_bDoubleOrDiscoveredCheck = trial.m_bDoubleCheck;
    out.m_bMaterialAtRisk = trial.m_bMaterialLoss;
    out.m_cReplies = trial.m_byReplies;
    out.m_cPromotionReplies = trial.m_byPromotionReplies;
    out.m_cPawnReplies = trial.m_byPawnReplies;
    out.m_cKingToEdgeReplies = trial.m_byEdgeKingReplies;
    out.m_cCapturesOfMovedPiece = trial.m_byCapturingReplies;
    return verdict;
}
