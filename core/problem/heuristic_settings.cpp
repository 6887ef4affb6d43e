#include "core/problem/heuristic_settings.h"

#include <cstring>
#include <type_traits>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"

namespace {

// The search-state settings of the snapshot, listed once for both directions: with a const snapshot the fields
// go into the state (restore), otherwise they come from it (capture). Each pair must have one type.
template <typename TSnapshot, typename TState>
void TransferStateSettings(TSnapshot& snapshot, TState& state)
{
    auto field = [](auto& inSnapshot, auto& inState) {
        static_assert(std::is_same_v<std::remove_cvref_t<decltype(inSnapshot)>,
                                     std::remove_cvref_t<decltype(inState)>>);
        if constexpr (std::is_const_v<std::remove_reference_t<decltype(inSnapshot)>>)
            std::memcpy(&inState, &inSnapshot, sizeof inState);
        else
            std::memcpy(&inSnapshot, &inState, sizeof inSnapshot);
    };
    field(snapshot.m_bKeepKingOnEdgeStrict, state.m_bKeepKingOnEdgeStrict);
    field(snapshot.m_bKingMoveExceptions, state.bKingMoveExceptions);
    field(snapshot.m_bSurroundedStrict, state.bSurroundedStrict);
    field(snapshot.m_chKingNearCornerLimit, state.KingNearCornerLimit);
    field(snapshot.m_byUnblockFigureCount, state.m_byTrackedPieceCount);
    field(snapshot.m_byUnblockFigureSquares, state.m_byTrackedPieceRootSquares);
    field(snapshot.m_byUnblockFigureSquaresAux, state.m_byTrackedPieceSquaresAux);
    field(snapshot.m_bUnblockFigureHasPawn, state.bUnblockFigureHasPawn);
    field(snapshot.m_bUnblockFigureFromRoot, state.bUnblockFigureFromRoot);
    field(snapshot.m_byKeyWhiteFigureSquare, state.m_byKeyFigureSquare);
    field(snapshot.m_shDeferCheckMoves, state.m_wEdgeReturnMoves);
    field(snapshot.m_shDeferredCheckPlies, state.m_wEdgeReturnPlies);
    field(snapshot.m_shHeuristicSettingB, state.m_shHeuristicSettingB);
    field(snapshot.m_byHeuristicSettingC, state.m_byHeuristicSettingC);
    field(snapshot.m_byEdgeRelaxCaptures, state.EdgeRelaxCaptures);
    field(snapshot.m_bEdgeRelaxCountPawns, state.bEdgeRelaxCountPawns);
    field(snapshot.m_bEdgeRelaxOnAdvancedPawn, state.bEdgeRelaxOnAdvancedPawn);
    field(snapshot.m_bEdgeRelaxExtEdgeOnly, state.bEdgeRelaxExtEdgeOnly);
    field(snapshot.m_bEdgeRelaxSkipDeferCheck, state.bEdgeRelaxSkipDeferCheck);
    field(snapshot.m_bAutoDynRelaxHeuristics, state.m_bAutoDynRelaxHeuristics);
    field(snapshot.m_bEdgeIncludeInnerCorners, state.bEdgeIncludeInnerCorners);
    field(snapshot.m_byDontLoseFiguresScope, state.DontLoseFiguresScope);
    field(snapshot.m_byHeuristicSettingD, state.m_byHeuristicSettingD);
    field(snapshot.m_bLetRelaxHeuristics, state.bLetRelaxHeuristics);
    field(snapshot.m_bEnableHeuristicsFallback, state.m_bEnableHeurFallback);
    field(snapshot.m_bRunPassWithoutHeuristics, state.m_bAllowPassWithoutHeuristics);
    field(snapshot.m_bApplyDLFUDynamically, state.bApplyDLFUDynamically);
    field(snapshot.m_bPromotedPieceStrict, state.bPromotedPieceStrict);
    field(snapshot.m_byFFMMode, state.m_byFFMMode);
    field(snapshot.m_byFFMRelaxCount, state.m_byFFMRelaxationCount);
    field(snapshot.m_byFFMStartMode, state.m_byFFMStartMode);
    field(snapshot.m_bFFMAddCapturesNearBlackKing, state.bFFMAddCapturesNearBlackKing);
    field(snapshot.m_byFFMWithOtherHeuristics, state.m_byFFMWithOtherHeuristics);
    field(snapshot.m_bRunFFMCycleTwice, state.bRunFFMCycleTwice);
    field(snapshot.m_bFFMInitialEdgePass, state.bFFMInitialEdgePass);
    field(snapshot.m_dwInitialEdgePassSavedMask, state.InitialEdgePassSavedMask);
    field(snapshot.m_byHeuristicSettingE, state.m_byHeuristicSettingE);
    field(snapshot.m_byMainDiagonalBlackPiece, state.MainDiagonalBlackPiece);
    field(snapshot.m_byKeyPinnedPieceSquare, state.KeyPinnedPieceSquare);
    field(snapshot.m_bySaveQueenRookOption, state.m_bySaveQueenRookOption);
}

} // namespace

void THeuristicSettings::Capture(const TChessboard& position, bool flag)
{
    m_chSign = flag ? -1 : 1;
    std::memcpy(m_rootBoard, position.m_board, sizeof m_rootBoard);
    m_dwSpecialHeuristics = position.m_dwSpecialHeuristics;
    m_dwHeurParams = position.m_dwHeurParams;

    if (position.m_pSearchContext != nullptr) {
        const TSearchStateFields& state = position.m_pSearchContext->m_state;
        TransferStateSettings(*this, state);
    } else {
        static const TSearchStateFields fresh{};
        TransferStateSettings(*this, fresh);
    }

    const TChessProblem* problem = position.m_pProblem;
    m_chKeyLine = problem != nullptr ? problem->m_nKeyLine : -1;
    m_shKeyDiagonal = problem != nullptr ? problem->m_shKeyDiagonal : -1;
    m_bSafeMode = problem != nullptr ? problem->m_bSafeMode : 0;
    m_shLFQMDepth = problem != nullptr ? problem->m_shLFQMDepth : -1;
}

bool RestoreSolveSettings(const THeuristicSettings& snapshot, TChessboard& position)
{
    TChessProblem* problem = position.m_pProblem;
    if (snapshot.IsEmpty() || problem == nullptr)
        return false;
    problem->m_bSafeMode = snapshot.m_bSafeMode;
    problem->m_shLFQMDepth = snapshot.m_shLFQMDepth;

    const TChessboard* root = problem->GetRoot();
    if (root == nullptr || std::memcmp(snapshot.m_rootBoard, root->m_board, sizeof snapshot.m_rootBoard) != 0)
        return false;

    position.m_dwSpecialHeuristics = snapshot.m_dwSpecialHeuristics;
    position.m_dwHeurParams = snapshot.m_dwHeurParams;
    TSearchState* state = position.m_pSearchContext != nullptr ? &position.m_pSearchContext->m_state : nullptr;
    if (state != nullptr)
        TransferStateSettings(snapshot, static_cast<TSearchStateFields&>(*state));
    // The unblock figures were listed on the root board; the position's list holds where they stand now.
    for (int i = 0; i < 8; ++i) {
        const uint8_t square = snapshot.m_byUnblockFigureSquares[i];
        position.m_byMovedBlackPieces[i] = square < 64 ? position.TrackRootPieceSquare(square) : 255;
    }
    problem->m_nKeyLine = snapshot.m_chKeyLine;
    problem->m_shKeyDiagonal = snapshot.m_shKeyDiagonal;

    if ((snapshot.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) && state != nullptr) {
        const uint8_t square = snapshot.m_byKeyWhiteFigureSquare;
        state->m_bKeyFigureStraightLine = square < 64 && position.m_board[square] == WR ? 1 : 0;
    }
    return true;
}
