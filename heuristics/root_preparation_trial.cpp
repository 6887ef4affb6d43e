// The root preparation's view of the candidate trial: the solve-step member.
#include "core/rules/chessboard.h"
#include "heuristics/candidate_trial.h"
#include "heuristics/root_preparation.h"
#include "search/search_support.h"

uint16_t TryRootCandidate(TChessboard& node, const TMove& move, bool quick, bool pinnedOfficers,
                          TRootCandidateTrial& out)
{
    TCandidateTrial trial(move);
    const uint16_t verdict = TryCandidateMoveAtSolveStep(node, trial, quick, pinnedOfficers, 0, IsWhiteInCheck(node));
    out = TRootCandidateTrial{};
    out.m_bCheck = trial.m_bCheck;
    out.m_bDoubleOrDiscoveredCheck = trial.m_bDoubleOrDiscoveredCheck;
    out.m_bMaterialAtRisk = trial.m_bMaterialAtRisk;
    out.m_bSecondaryRisk = trial.m_bSecondaryRisk;
    out.m_bRegisterMate = trial.m_bRegisterMate;
    out.m_cReplies = trial.m_cReplies;
    out.m_cPromotionReplies = trial.m_cPromotionReplies;
    out.m_cPawnReplies = trial.m_cPawnReplies;
    out.m_cKingToEdgeReplies = trial.m_cKingToEdgeReplies;
    out.m_cCapturesOfMovedPiece = trial.m_cCapturesOfMovedPiece;
    out.m_cFarCapturesOfMovedPiece = trial.m_cFarCapturesOfMovedPiece;
    return verdict;
}
